#pragma once
// Returning the application to a new installation's state.

#include <chrono>

#include "app/app_state.h"
#include "commands/command_context.h"
#include "framework/app_handle.h"
#include "util/json.h"

namespace talvero::commands {

// How long after its answer `reset_app_to_fresh_start` quits.
inline constexpr std::chrono::milliseconds kExitAfterResetDelay{150};

// Clears the local data: store fields, session, remembered password, keychain
// entries, the model, recording and cache folders. Answers {success: true,
// authState, settings, note}; when the store cannot be saved, {success: false,
// error} and no exit. With `exit_after` the application quits 150 ms later.
util::Json reset_local_data(const framework::AppHandle& app, const app::AppState& state, bool exit_after);

// `reset_local_data`, the application keeps running.
CommandResult cleanup_before_uninstall(CommandContext& context);
// Deletes the account's cloud data and resets its profile when signed in and
// online, then `reset_local_data` with the delayed exit.
CommandResult reset_app_to_fresh_start(CommandContext& context);

}  // namespace talvero::commands
