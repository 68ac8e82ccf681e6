#pragma once
// What a command body receives and what it answers.

#include <memory>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "commands/command_args.h"
#include "framework/app_handle.h"
#include "framework/invoke.h"
#include "managers/audio_recording_manager.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::commands {

// The arguments of one call, built in this order: the application handle, the
// injected states the command takes, then its page arguments.
struct CommandContext {
  std::string_view command;  // the command's name
  framework::AppHandle app;
  std::string window_label;  // the calling page's window
  std::shared_ptr<app::AppState> state;                           // set when the command takes `state`
  std::shared_ptr<managers::AudioRecordingManager> audio_manager;  // set when it takes `audioManager`
  CommandArgs args;
};

// A JSON answer, or an error text answered unchanged.
using CommandResult = util::Result<util::Json>;

// Runs to its end where its table entry says: inside the dispatcher call on
// the main thread, or off it, the call then being answered when it ends.
using CommandBody = CommandResult (*)(CommandContext& context);

// Started as a task; it owns the responder and answers the call when it ends.
using TaskCommandBody = void (*)(CommandContext context, framework::Responder responder);

}  // namespace talvero::commands
