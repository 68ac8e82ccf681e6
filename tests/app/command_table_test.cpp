#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace talvero::commands {
namespace {

TEST(CommandTable, HoldsTheSixtySixNamesOnce) {
  std::set<std::string_view> names;
  for (const auto& spec : command_table()) names.insert(spec.name);
  EXPECT_EQ(command_table().size(), 66u);
  EXPECT_EQ(names.size(), 66u);
  for (std::string_view name :
       {"close_window", "minimize_window", "show_main_window", "quit_app", "open_external_url",
        "open_accessibility_settings", "open_microphone_settings", "open_sound_input_settings",
        "get_accessibility_status", "request_accessibility_permission", "request_microphone_permission",
        "copy_text", "copy_and_paste_text", "copy_assistant_answer", "open_assistant_overlay",
        "close_assistant_overlay", "open_application", "login", "logout", "update_user", "refresh_auth_state",
        "onboarding_get_state", "signup", "get_auth_state", "refresh_auth_state_force", "onboarding_complete",
        "load_remember_me", "save_remember_me", "request_password_reset", "submit_feedback",
        "submit_support_request", "get_settings", "update_settings", "get_ai_models", "cleanup_before_uninstall",
        "reset_app_to_fresh_start", "test_ai_cleanup", "test_ai_connection", "stop_recording",
        "log_overlay_level_received", "start_recording", "toggle_recording", "retry_recording",
        "get_recording_state", "get_audio_level", "get_available_microphones", "get_selected_microphone",
        "set_system_microphone_name", "get_microphone_status", "set_shortcut_capture_active",
        "log_overlay_diagnostic", "transcribe_audio", "check_parakeet_model", "check_canary_model",
        "download_parakeet_model", "download_canary_model", "cancel_parakeet_download",
        "cancel_canary_download", "delete_parakeet_model", "delete_canary_model",
        "get_cloud_transcription_backups", "restore_transcriptions_from_cloud", "get_transcription_history",
        "clear_transcription_history", "delete_history_item", "clear_all_data"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

TEST(CommandTable, MatchesWholeNamesByteForByte) {
  EXPECT_NE(find_command("get_settings"), nullptr);
  for (std::string_view near_miss : {"Get_settings", "get_settings ", "get_setting", "get_settingsx", ""}) {
    EXPECT_EQ(find_command(near_miss), nullptr) << '"' << near_miss << '"';
  }
}

// Only commands that never wait on another process (the network, the
// keyring, the sound server, a launched program) run on the main thread; the
// account and session ones run one at a time on the account queue.
TEST(CommandTable, CommandsThatMayWaitRunOffTheMainThread) {
  std::set<std::string_view> on_main;
  std::set<std::string_view> queued;
  for (const auto& spec : command_table()) {
    bool plain = std::holds_alternative<CommandBody>(spec.body);
    if (plain && spec.runs_on == RunsOn::main_thread) on_main.insert(spec.name);
    if (plain && spec.runs_on == RunsOn::account_queue) queued.insert(spec.name);
  }
  EXPECT_EQ(on_main, (std::set<std::string_view>{
                         "close_window", "minimize_window", "show_main_window", "quit_app",
                         "get_accessibility_status", "request_accessibility_permission", "copy_text",
                         "copy_assistant_answer", "open_assistant_overlay", "close_assistant_overlay",
                         "get_auth_state", "get_settings", "update_settings", "get_ai_models", "stop_recording",
                         "log_overlay_level_received", "get_recording_state", "get_audio_level",
                         "set_system_microphone_name", "set_shortcut_capture_active", "log_overlay_diagnostic",
                         "check_parakeet_model", "check_canary_model", "cancel_parakeet_download",
                         "cancel_canary_download", "delete_parakeet_model", "delete_canary_model",
                         "delete_history_item"}));
  EXPECT_EQ(queued, (std::set<std::string_view>{
                        "login", "signup", "logout", "update_user", "refresh_auth_state", "refresh_auth_state_force",
                        "onboarding_get_state", "onboarding_complete", "load_remember_me", "save_remember_me",
                        "cleanup_before_uninstall", "reset_app_to_fresh_start", "test_ai_connection"}));
}

}  // namespace
}  // namespace talvero::commands
