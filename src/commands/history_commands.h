#pragma once
// The history commands: the local list (read, delete one, clear, clear all
// data) and its cloud backup (read, restore).

#include "commands/command_context.h"

namespace talvero::commands {

// The stored list, oldest first.
void get_transcription_history(CommandContext context, framework::Responder responder);  // a task
// Removes every entry whose id is `itemId` byte for byte; true when one went.
CommandResult delete_history_item(CommandContext& context);
// Empties the list, saves, then deletes the cloud backup (its outcome
// ignored); true, or the save's error.
CommandResult clear_transcription_history(CommandContext& context);
// Deletes the account's cloud data, then empties the list, the dictionary
// and the prompt words: {success: true, cloudError}, or the save's error.
CommandResult clear_all_data(CommandContext& context);

// The backup as the backend answers it; never an error.
CommandResult get_cloud_transcription_backups(CommandContext& context);
// {restored: n}, or {restored: 0, error} when the backup cannot be read.
CommandResult restore_transcriptions_from_cloud(CommandContext& context);

}  // namespace talvero::commands
