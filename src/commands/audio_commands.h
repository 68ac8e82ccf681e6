#pragma once
// Recording and microphone command bodies.

#include "commands/command_context.h"

namespace talvero::commands {

// Whether a recording runs (boolean).
CommandResult get_recording_state(CommandContext& context);
// The current input level 0..1 (number).
CommandResult get_audio_level(CommandContext& context);
// Stores `active` into the manager's shortcut-capture flag; answers {success: true}.
CommandResult set_shortcut_capture_active(CommandContext& context);
// Accepts `message` and drops it; answers null.
CommandResult log_overlay_diagnostic(CommandContext& context);
// Accepts the five level figures and drops them; answers null.
CommandResult log_overlay_level_received(CommandContext& context);

// Starts with the trigger "shortcut"; null.
CommandResult start_recording(CommandContext& context);
// Stops (the capture goes its usual way); null, also when nothing was recording.
CommandResult stop_recording(CommandContext& context);
// Stops a running recording, else starts one with "manual"; null.
CommandResult toggle_recording(CommandContext& context);
// Stops a running recording first, then starts with "retry"; {success: true}.
CommandResult retry_recording(CommandContext& context);

// The input devices as an array of {id, index, name, isDefault}.
CommandResult get_available_microphones(CommandContext& context);
// The listed entry of the selected microphone, or null.
CommandResult get_selected_microphone(CommandContext& context);
// Sets the selection (`name`, null for the system default) in the manager
// and the stored settings, then saves the store; null.
CommandResult set_system_microphone_name(CommandContext& context);
// The microphone's `PermissionStatus`.
CommandResult get_microphone_status(CommandContext& context);

}  // namespace talvero::commands
