#pragma once
// Recording and microphone command bodies. Those that may wait on the sound
// server (the lists, the status, the starts) are tasks: the main thread never
// waits on it.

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
void start_recording(CommandContext context, framework::Responder responder);  // a task
// Stops (the capture goes its usual way); null, also when nothing was recording.
CommandResult stop_recording(CommandContext& context);
// Stops a running recording, else starts one with "manual"; null.
void toggle_recording(CommandContext context, framework::Responder responder);  // a task
// Stops a running recording first, then starts with "retry"; {success: true}.
void retry_recording(CommandContext context, framework::Responder responder);  // a task

// The input devices as an array of {id, index, name, isDefault}.
void get_available_microphones(CommandContext context, framework::Responder responder);  // a task
// The listed entry of the selected microphone, or null.
void get_selected_microphone(CommandContext context, framework::Responder responder);  // a task
// Sets the selection (`name`, null for the system default) in the manager
// and the stored settings, then saves the store; null.
CommandResult set_system_microphone_name(CommandContext& context);
// The microphone's `PermissionStatus`.
void get_microphone_status(CommandContext context, framework::Responder responder);  // a task

}  // namespace talvero::commands
