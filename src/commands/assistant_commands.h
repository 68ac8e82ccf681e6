#pragma once
// The pages' commands around the assistant's answer card: copy an answer,
// open an exchange as a fresh card, close the card.

#include "commands/command_context.h"

namespace talvero::commands {

// {success: true}, or {success: false, message: the clipboard's error text}. No event.
CommandResult copy_assistant_answer(CommandContext& context);
// Shows {prompt, answer, transcription} as a fresh card (resetHistory true). {success: true}.
CommandResult open_assistant_overlay(CommandContext& context);
// Ends the conversation, the kept screenshot and follow-up mode; hides the overlay. {success: true}.
CommandResult close_assistant_overlay(CommandContext& context);

}  // namespace talvero::commands
