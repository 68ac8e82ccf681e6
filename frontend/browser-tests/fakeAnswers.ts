import type { CommandAnswers } from "../src/native/commands";

// What the fake shell answers each command with: a signed-in user who has
// finished onboarding, one microphone, no local models.
//
// The native tests read the object below as JSON and check it against the
// native command table (tests/app/fake_shell_answers_test.cpp), so keep it
// strict JSON: quoted keys, no trailing commas; `//` comments are fine.
export const FAKE_ANSWERS = {
  // Account.
  "signup": { "success": true, "authState": { "authenticated": true } },
  "login": { "success": true, "authState": { "authenticated": true } },
  "save_remember_me": { "success": true },
  "load_remember_me": { "enabled": false, "email": null, "password": null },
  "update_user": { "success": true },
  "request_password_reset": { "success": true },
  "get_auth_state": {
    "authenticated": true,
    "offline": false,
    "user": { "email": "ana@example.com" },
    "profile": { "completed_step": 9 },
    "needsOnboarding": false,
    "lastSyncedAt": "2026-03-01T12:00:00+00:00"
  },
  "refresh_auth_state": { "authenticated": true, "offline": false, "needsOnboarding": false },
  "refresh_auth_state_force": { "authenticated": true, "offline": false, "needsOnboarding": false },
  "logout": { "success": true, "authState": { "authenticated": false } },
  "onboarding_get_state": {
    "completed": true,
    "hasSignedInBefore": true,
    "platform": "linux",
    "authenticated": true,
    "offline": false,
    "email": "ana@example.com",
    "profile": { "completed_step": 9 },
    "completed_step": 9
  },
  "onboarding_complete": null,
  "submit_feedback": { "success": true },
  "submit_support_request": { "success": true },

  // Shell.
  "open_external_url": null,
  "open_application": null,
  "minimize_window": null,
  "close_window": null,
  "show_main_window": null,
  "quit_app": null,
  "copy_text": null,
  "copy_assistant_answer": null,
  "close_assistant_overlay": null,
  "open_assistant_overlay": null,
  "copy_and_paste_text": null,
  "request_microphone_permission": null,
  "open_microphone_settings": null,
  "request_accessibility_permission": null,
  "get_accessibility_status": null,
  "open_accessibility_settings": null,

  // Settings.
  "get_settings": { "uiSoundsEnabled": false, "language": "en", "shortcut": "Fn" },
  "update_settings": { "uiSoundsEnabled": false, "language": "en", "shortcut": "Fn" },
  "get_ai_models": { "success": true, "models": [] },
  "test_ai_connection": null,
  "test_ai_cleanup": null,
  "cleanup_before_uninstall": null,
  "reset_app_to_fresh_start": null,

  // Recording and microphones.
  "set_shortcut_capture_active": { "success": true },
  "toggle_recording": null,
  "start_recording": null,
  "stop_recording": null,
  "retry_recording": null,
  "get_recording_state": false,
  "get_audio_level": 0,
  "get_available_microphones": [{ "id": "0", "index": "0", "name": "Fake Microphone", "isDefault": true }],
  "get_selected_microphone": null,
  "set_system_microphone_name": null,
  "open_sound_input_settings": null,
  "get_microphone_status": { "supported": true, "granted": true, "status": "granted", "message": "" },

  // Speech models.
  "transcribe_audio": "",
  "check_parakeet_model": {
    "downloaded": false,
    "modelPath": "/home/ana/.local/share/com.talverohq.desktop/parakeet-models/parakeet-tdt-0.6b-v3-int8"
  },
  "download_parakeet_model": { "success": false, "error": "not in the fake shell" },
  "cancel_parakeet_download": null,
  "delete_parakeet_model": { "success": true },
  "check_canary_model": {
    "downloaded": false,
    "modelPath": "/home/ana/.local/share/com.talverohq.desktop/canary-models/canary-1b-v2"
  },
  "download_canary_model": { "success": false, "error": "not in the fake shell" },
  "cancel_canary_download": null,
  "delete_canary_model": { "success": true },

  // History.
  "get_transcription_history": [],
  "clear_transcription_history": true,
  "clear_all_data": null,
  "delete_history_item": true,
  "get_cloud_transcription_backups": { "items": [] },
  "restore_transcriptions_from_cloud": { "restored": 0 }
} satisfies CommandAnswers;
