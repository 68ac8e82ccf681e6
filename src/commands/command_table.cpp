/*
 * Declares which commands the pages can call and how each one is run. dispatch_command passes a
 * call's name to find_command, which searches the single table built by build_table, and then
 * works from the returned row: it looks up the states the row asks for, decodes the page arguments
 * in row order, and starts the body on the thread the row selects. The table is built on first use
 * and stays constant afterwards, so the row pointers handed out remain usable while the program
 * runs. A name without a row yields null, and the dispatcher then leaves the call untouched.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <string>

#include "commands/ai_cleanup_commands.h"
#include "commands/application_commands.h"
#include "commands/assistant_commands.h"
#include "commands/audio_commands.h"
#include "commands/copy_text_commands.h"
#include "commands/history_commands.h"
#include "commands/speech_commands.h"
#include "commands/account_commands.h"
#include "commands/reset_commands.h"
#include "commands/permission_commands.h"
#include "commands/settings_commands.h"
#include "commands/window_commands.h"

namespace talvero::commands {

namespace {

// A flag left out of the braces keeps its false default, and build_context then leaves that
// pointer in the context null. A body that dereferences context.state or context.audio_manager
// therefore needs a row whose constant sets the matching flag.
constexpr InjectedStates kNone{};
constexpr InjectedStates kState{.state = true};
constexpr InjectedStates kAudio{.audio_manager = true};
// State is looked up before the audio manager, so when neither is managed the rejection names
// `state`.
constexpr InjectedStates kStateAndAudio{.state = true, .audio_manager = true};

// Bodies that wait on the backend, the keyring, a program being launched or the
// keys the user still holds (a paste). The account and session ones
// (sign-in and sign-out, refreshes, user updates, remembered credentials,
// resets) run one at a time in the order they were asked for.
constexpr RunsOn kTask = RunsOn::task;
// A row with this value must also inject the state, because run_off_main takes the queue from
// context.state. With kNone or kAudio the queue pointer would be null and the job would be dropped
// without running its body.
constexpr RunsOn kAccountQueue = RunsOn::account_queue;

std::vector<CommandSpec> build_table() {
  using enum ArgKind;
  // Fields are positional: name, states, arguments, body, then where it runs; leaving out the last
  // means the main thread. The body's signature picks the variant alternative, and a
  // TaskCommandBody gets its own thread whatever the last field says, as get_transcription_history
  // does. For test_ai_cleanup, the state is found first, then `text` and `modelName` are decoded;
  // a bad `text` rejects the call before `modelName` is looked at. Keys must match those the body
  // reads through CommandArgs, and names and keys are views, so they need storage as lasting as
  // these literals.
  return {
      // Shell: windows, links, permissions, clipboard, assistant card.
      {"close_window", kNone, {}, close_window},
      {"minimize_window", kNone, {}, minimize_window},
      {"show_main_window", kNone, {}, show_main_window},
      {"quit_app", kNone, {}, quit_app},
      {"open_external_url", kNone, {{"url", Text}}, open_external_url, kTask},
      {"open_accessibility_settings", kNone, {}, open_accessibility_settings, kTask},
      {"open_microphone_settings", kNone, {}, open_microphone_settings, kTask},
      {"open_sound_input_settings", kNone, {}, open_sound_input_settings, kTask},
      {"get_accessibility_status", kNone, {}, get_accessibility_status},
      {"request_accessibility_permission", kNone, {}, get_accessibility_status},  // never prompts
      {"request_microphone_permission", kNone, {}, request_microphone_permission},
      {"copy_text", kNone, {{"text", Text}}, copy_text},
      {"copy_and_paste_text", kNone, {{"text", Text}}, copy_and_paste_text, kTask},
      {"copy_assistant_answer", kNone, {{"text", Text}}, copy_assistant_answer},
      {"open_assistant_overlay",
       kNone,
       {{"prompt", Text}, {"answer", Text}, {"transcription", OptionalText}},
       open_assistant_overlay},
      {"close_assistant_overlay", kNone, {}, close_assistant_overlay},
      {"open_application", kNone, {{"appName", Text}}, open_application, kTask},

      // Account.
      {"login", kState, {{"data", JsonValue}}, login, kAccountQueue},
      {"logout", kState, {}, logout, kAccountQueue},
      {"update_user", kState, {{"data", JsonValue}}, update_user, kAccountQueue},
      {"refresh_auth_state", kState, {}, refresh_auth_state, kAccountQueue},
      {"onboarding_get_state", kState, {}, onboarding_get_state, kAccountQueue},
      {"signup", kState, {{"data", JsonValue}}, signup, kAccountQueue},
      {"get_auth_state", kState, {}, get_auth_state},
      {"refresh_auth_state_force", kState, {}, refresh_auth_state_force, kAccountQueue},
      {"onboarding_complete", kState, {}, onboarding_complete, kAccountQueue},
      {"load_remember_me", kState, {}, load_remember_me, kAccountQueue},
      {"save_remember_me", kState, {{"data", JsonValue}}, save_remember_me, kAccountQueue},
      {"request_password_reset", kNone, {{"email", Text}}, request_password_reset, kTask},
      {"submit_feedback", kState, {{"payload", JsonValue}}, submit_feedback, kTask},
      {"submit_support_request", kState, {{"payload", JsonValue}}, submit_support_request, kTask},

      // Settings.
      {"get_settings", kState, {}, get_settings},
      {"update_settings", kStateAndAudio, {{"settings", JsonValue}}, update_settings},
      {"get_ai_models", kState, {}, get_ai_models},
      {"cleanup_before_uninstall", kState, {}, cleanup_before_uninstall, kAccountQueue},
      {"reset_app_to_fresh_start", kState, {}, reset_app_to_fresh_start, kAccountQueue},
      {"test_ai_cleanup", kState, {{"text", Text}, {"modelName", OptionalText}}, test_ai_cleanup, kTask},
      {"test_ai_connection", kState, {}, test_ai_connection, kAccountQueue},

      // Recording and microphones.
      {"stop_recording", kAudio, {}, stop_recording},
      {"log_overlay_level_received",
       kNone,
       {{"eventCount", UnsignedInteger},
        {"payloadLen", UnsignedInteger},
        {"payloadMax", Number},
        {"normalizedMax", Number},
        {"smoothedMax", Number}},
       log_overlay_level_received},
      {"start_recording", kAudio, {}, start_recording},
      {"toggle_recording", kAudio, {}, toggle_recording},
      {"retry_recording", kAudio, {}, retry_recording},
      {"get_recording_state", kAudio, {}, get_recording_state},
      {"get_audio_level", kAudio, {}, get_audio_level},
      {"get_available_microphones", kAudio, {}, get_available_microphones},
      {"get_selected_microphone", kAudio, {}, get_selected_microphone},
      {"set_system_microphone_name", kStateAndAudio, {{"name", OptionalText}}, set_system_microphone_name},
      {"get_microphone_status", kNone, {}, get_microphone_status},
      {"set_shortcut_capture_active", kAudio, {{"active", Boolean}}, set_shortcut_capture_active},
      {"log_overlay_diagnostic", kNone, {{"message", Text}}, log_overlay_diagnostic},

      // Speech models. The downloads answer later, from a task.
      {"transcribe_audio", kState, {{"audioBytes", ByteArray}, {"mimeType", OptionalText}}, transcribe_audio, kTask},
      {"check_parakeet_model", kNone, {}, check_parakeet_model},
      {"check_canary_model", kNone, {}, check_canary_model},
      {"download_parakeet_model", kNone, {}, download_parakeet_model},
      {"download_canary_model", kNone, {}, download_canary_model},
      {"cancel_parakeet_download", kNone, {}, cancel_parakeet_download},
      {"cancel_canary_download", kNone, {}, cancel_canary_download},
      {"delete_parakeet_model", kNone, {}, delete_parakeet_model},
      {"delete_canary_model", kNone, {}, delete_canary_model},

      // History.
      {"get_cloud_transcription_backups", kState, {}, get_cloud_transcription_backups, kTask},
      {"restore_transcriptions_from_cloud", kState, {}, restore_transcriptions_from_cloud, kTask},
      {"get_transcription_history", kState, {}, get_transcription_history},
      {"clear_transcription_history", kState, {}, clear_transcription_history, kTask},
      {"delete_history_item", kState, {{"itemId", Text}}, delete_history_item},
      {"clear_all_data", kState, {}, clear_all_data, kTask},
  };
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
  // Initialisation of a local static runs once even when several threads arrive together, and
  // later calls return the same vector without rebuilding it.
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

const CommandSpec* find_command(std::string_view name) {
  const auto& table = command_table();
  // The scan is linear and stops at the first match, so a second row with the same name would
  // never be reached. Case counts: "login" finds its row, while "Login" runs to the end.
  auto found = std::find_if(table.begin(), table.end(),
                            [name](const CommandSpec& spec) { return spec.name == name; });
  // Points into the table itself, so the caller must not free it; it holds because the vector is
  // const and never reallocates.
  return found == table.end() ? nullptr : &*found;
}

}  // namespace talvero::commands
