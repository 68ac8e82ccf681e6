#pragma once
// The pages' two text commands: copy a text, or paste it into the focused
// application with the clipboard as the fallback.

#include "commands/command_context.h"

namespace talvero::commands {

// {success: true}, or {success: false, message}.
CommandResult copy_text(CommandContext& context);
// {success: true, message: "Text inserted"}, or {success: false, message}.
CommandResult copy_and_paste_text(CommandContext& context);

}  // namespace talvero::commands
