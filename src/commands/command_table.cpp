#include "commands/command_table.h"

#include <algorithm>
#include <string>

#include "commands/audio_commands.h"

namespace talvero::commands {

CommandResult not_available_yet(CommandContext& context) {
  return util::fail("Command " + std::string(context.command) + " is not available yet");
}

void not_available_yet_task(CommandContext context, framework::Responder responder) {
  responder.reject("Command " + std::string(context.command) + " is not available yet");
}

namespace {

constexpr InjectedStates kNone{};
constexpr InjectedStates kState{.state = true};
constexpr InjectedStates kAudio{.audio_manager = true};
constexpr InjectedStates kStateAndAudio{.state = true, .audio_manager = true};

std::vector<CommandSpec> build_table() {
  using enum ArgKind;
  return {
      // Shell: windows, links, permissions, clipboard, assistant card.
      {"close_window", kNone, {}, not_available_yet},
      {"minimize_window", kNone, {}, not_available_yet},
      {"show_main_window", kNone, {}, not_available_yet},
      {"quit_app", kNone, {}, not_available_yet},
      {"open_external_url", kNone, {{"url", Text}}, not_available_yet},
      {"open_accessibility_settings", kNone, {}, not_available_yet},
      {"open_microphone_settings", kNone, {}, not_available_yet},
      {"open_sound_input_settings", kNone, {}, not_available_yet},
      {"get_accessibility_status", kNone, {}, not_available_yet},
      {"request_accessibility_permission", kNone, {}, not_available_yet},  // same body as get_accessibility_status
      {"request_microphone_permission", kNone, {}, not_available_yet},
      {"copy_text", kNone, {{"text", Text}}, not_available_yet},
      {"copy_and_paste_text", kNone, {{"text", Text}}, not_available_yet},
      {"copy_assistant_answer", kNone, {{"text", Text}}, not_available_yet},
      {"open_assistant_overlay",
       kNone,
       {{"prompt", Text}, {"answer", Text}, {"transcription", OptionalText}},
       not_available_yet},
      {"close_assistant_overlay", kNone, {}, not_available_yet},
      {"open_application", kNone, {{"appName", Text}}, not_available_yet},

      // Account.
      {"login", kState, {{"data", JsonValue}}, not_available_yet},
      {"logout", kState, {}, not_available_yet},
      {"update_user", kState, {{"data", JsonValue}}, not_available_yet},
      {"refresh_auth_state", kState, {}, not_available_yet},
      {"onboarding_get_state", kState, {}, not_available_yet},
      {"signup", kState, {{"data", JsonValue}}, not_available_yet},
      {"get_auth_state", kState, {}, not_available_yet},
      {"refresh_auth_state_force", kState, {}, not_available_yet},
      {"onboarding_complete", kState, {}, not_available_yet},
      {"load_remember_me", kState, {}, not_available_yet},
      {"save_remember_me", kState, {{"data", JsonValue}}, not_available_yet},
      {"request_password_reset", kNone, {{"email", Text}}, not_available_yet},
      {"submit_feedback", kState, {{"payload", JsonValue}}, not_available_yet},
      {"submit_support_request", kState, {{"payload", JsonValue}}, not_available_yet},

      // Settings.
      {"get_settings", kState, {}, not_available_yet},
      {"update_settings", kStateAndAudio, {{"settings", JsonValue}}, not_available_yet},
      {"get_ai_models", kState, {}, not_available_yet},
      {"cleanup_before_uninstall", kState, {}, not_available_yet},
      {"reset_app_to_fresh_start", kState, {}, not_available_yet},
      {"test_ai_cleanup", kState, {{"text", Text}, {"modelName", OptionalText}}, not_available_yet},
      {"test_ai_connection", kState, {}, not_available_yet},

      // Recording and microphones.
      {"stop_recording", kAudio, {}, not_available_yet},
      {"log_overlay_level_received",
       kNone,
       {{"eventCount", UnsignedInteger},
        {"payloadLen", UnsignedInteger},
        {"payloadMax", Number},
        {"normalizedMax", Number},
        {"smoothedMax", Number}},
       log_overlay_level_received},
      {"start_recording", kAudio, {}, not_available_yet},
      {"toggle_recording", kAudio, {}, not_available_yet},
      {"retry_recording", kAudio, {}, not_available_yet},
      {"get_recording_state", kAudio, {}, get_recording_state},
      {"get_audio_level", kAudio, {}, get_audio_level},
      {"get_available_microphones", kAudio, {}, not_available_yet},
      {"get_selected_microphone", kAudio, {}, not_available_yet},
      {"set_system_microphone_name", kStateAndAudio, {{"name", OptionalText}}, not_available_yet},
      {"get_microphone_status", kNone, {}, not_available_yet},
      {"set_shortcut_capture_active", kAudio, {{"active", Boolean}}, set_shortcut_capture_active},
      {"log_overlay_diagnostic", kNone, {{"message", Text}}, log_overlay_diagnostic},

      // Speech models. The downloads answer later, from a task.
      {"transcribe_audio", kState, {{"audioBytes", ByteArray}, {"mimeType", OptionalText}}, not_available_yet},
      {"check_parakeet_model", kNone, {}, not_available_yet},
      {"check_canary_model", kNone, {}, not_available_yet},
      {"download_parakeet_model", kNone, {}, not_available_yet_task},
      {"download_canary_model", kNone, {}, not_available_yet_task},
      {"cancel_parakeet_download", kNone, {}, not_available_yet},
      {"cancel_canary_download", kNone, {}, not_available_yet},
      {"delete_parakeet_model", kNone, {}, not_available_yet},
      {"delete_canary_model", kNone, {}, not_available_yet},

      // History.
      {"get_cloud_transcription_backups", kState, {}, not_available_yet},
      {"restore_transcriptions_from_cloud", kState, {}, not_available_yet},
      {"get_transcription_history", kState, {}, not_available_yet},
      {"clear_transcription_history", kState, {}, not_available_yet},
      {"delete_history_item", kState, {{"itemId", Text}}, not_available_yet},
      {"clear_all_data", kState, {}, not_available_yet},
  };
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

const CommandSpec* find_command(std::string_view name) {
  const auto& table = command_table();
  auto found = std::find_if(table.begin(), table.end(),
                            [name](const CommandSpec& spec) { return spec.name == name; });
  return found == table.end() ? nullptr : &*found;
}

}  // namespace talvero::commands
