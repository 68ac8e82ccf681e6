#include "commands/audio_commands.h"

namespace talvero::commands {

CommandResult get_recording_state(CommandContext& context) {
  return util::Json(context.audio_manager->is_recording->load());
}

CommandResult get_audio_level(CommandContext& context) {
  return util::Json(static_cast<double>(context.audio_manager->level->load()));
}

CommandResult set_shortcut_capture_active(CommandContext& context) {
  context.audio_manager->shortcut_capture_active.store(context.args.boolean("active"));
  return util::Json{{"success", true}};
}

CommandResult log_overlay_diagnostic(CommandContext&) { return util::Json(nullptr); }

CommandResult log_overlay_level_received(CommandContext&) { return util::Json(nullptr); }

}  // namespace talvero::commands
