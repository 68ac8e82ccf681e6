#pragma once
// The speech commands of the pages: cloud transcription of browser-recorded
// audio, and the local models' status, download, cancel and delete.

#include "commands/command_context.h"

namespace talvero::commands {

// {audioBytes, mimeType?}: the transcript text as a JSON string, or the
// failure's text as the command's error.
CommandResult transcribe_audio(CommandContext& context);

// ModelStatus {downloaded, modelPath[, error]}; never a command error.
CommandResult check_parakeet_model(CommandContext& context);
CommandResult check_canary_model(CommandContext& context);

// Clear the model's cancel flag, then download and install it off the main
// thread, sending the model's progress events; answer {success: true,
// modelPath} or {success: false, error}, never a command error.
void download_parakeet_model(CommandContext context, framework::Responder responder);
void download_canary_model(CommandContext context, framework::Responder responder);

// Set the model's cancel flag; answer null.
CommandResult cancel_parakeet_download(CommandContext& context);
CommandResult cancel_canary_download(CommandContext& context);

// {success[, error]}; never a command error.
CommandResult delete_parakeet_model(CommandContext& context);
CommandResult delete_canary_model(CommandContext& context);

}  // namespace talvero::commands
