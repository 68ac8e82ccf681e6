#pragma once
// Recording and microphone command bodies that only read or set the
// recording manager.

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

}  // namespace talvero::commands
