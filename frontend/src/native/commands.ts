import type {
  AuthState,
  CommandOutcome,
  HistoryItem,
  Json,
  Microphone,
  MicrophoneStatus,
  ModelStatus,
  OnboardingState,
  RememberedSignIn,
  Settings,
  SignInAnswer,
} from "./types";

// Every layer method that follows the plain rule: the method is the camelCase
// form of its command, and a command with one page argument gets the method's
// one parameter under that argument's key. `null` means the command takes no
// arguments and is sent without an argument object.
export const PLAIN_COMMANDS = [
  ["signup", "signup", "data"],
  ["login", "login", "data"],
  ["saveRememberMe", "save_remember_me", "data"],
  ["loadRememberMe", "load_remember_me", null],
  ["updateUser", "update_user", "data"],
  ["requestPasswordReset", "request_password_reset", "email"],
  ["getAuthState", "get_auth_state", null],
  ["refreshAuthState", "refresh_auth_state", null],
  ["refreshAuthStateForce", "refresh_auth_state_force", null],
  ["logout", "logout", null],
  ["openExternalUrl", "open_external_url", "url"],
  ["openApplication", "open_application", "appName"],
  ["setShortcutCaptureActive", "set_shortcut_capture_active", "active"],
  ["getSettings", "get_settings", null],
  ["updateSettings", "update_settings", "settings"],
  ["toggleRecording", "toggle_recording", null],
  ["startRecording", "start_recording", null],
  ["stopRecording", "stop_recording", null],
  ["getRecordingState", "get_recording_state", null],
  ["minimizeWindow", "minimize_window", null],
  ["closeWindow", "close_window", null],
  ["showMainWindow", "show_main_window", null],
  ["quitApp", "quit_app", null],
  ["getAudioLevel", "get_audio_level", null],
  ["getAvailableMicrophones", "get_available_microphones", null],
  ["getSelectedMicrophone", "get_selected_microphone", null],
  ["setSystemMicrophoneName", "set_system_microphone_name", "name"],
  ["openSoundInputSettings", "open_sound_input_settings", null],
  ["copyText", "copy_text", "text"],
  ["copyAssistantAnswer", "copy_assistant_answer", "text"],
  ["closeAssistantOverlay", "close_assistant_overlay", null],
  ["copyAndPasteText", "copy_and_paste_text", "text"],
  ["getTranscriptionHistory", "get_transcription_history", null],
  ["clearTranscriptionHistory", "clear_transcription_history", null],
  ["clearAllData", "clear_all_data", null],
  ["deleteHistoryItem", "delete_history_item", "itemId"],
  ["getCloudTranscriptionBackups", "get_cloud_transcription_backups", null],
  ["restoreTranscriptionsFromCloud", "restore_transcriptions_from_cloud", null],
  ["submitFeedback", "submit_feedback", "payload"],
  ["submitSupportRequest", "submit_support_request", "payload"],
  ["testAiConnection", "test_ai_connection", null],
  ["getAiModels", "get_ai_models", null],
  ["requestMicrophonePermission", "request_microphone_permission", null],
  ["getMicrophoneStatus", "get_microphone_status", null],
  ["openMicrophoneSettings", "open_microphone_settings", null],
  ["requestAccessibilityPermission", "request_accessibility_permission", null],
  ["getAccessibilityStatus", "get_accessibility_status", null],
  ["openAccessibilitySettings", "open_accessibility_settings", null],
  ["onboardingGetState", "onboarding_get_state", null],
  ["onboardingComplete", "onboarding_complete", null],
  ["cleanupBeforeUninstall", "cleanup_before_uninstall", null],
  ["resetAppToFreshStart", "reset_app_to_fresh_start", null],
  ["checkParakeetModel", "check_parakeet_model", null],
  ["downloadParakeetModel", "download_parakeet_model", null],
  ["cancelParakeetDownload", "cancel_parakeet_download", null],
  ["deleteParakeetModel", "delete_parakeet_model", null],
  ["checkCanaryModel", "check_canary_model", null],
  ["downloadCanaryModel", "download_canary_model", null],
  ["cancelCanaryDownload", "cancel_canary_download", null],
  ["deleteCanaryModel", "delete_canary_model", null],
  ["retryRecording", "retry_recording", null],
] as const;

// The parameter type of each page argument key.
interface ArgumentTypes {
  data: Json;
  email: string;
  url: string;
  appName: string;
  active: boolean;
  settings: Settings;
  name: string | null;
  text: string;
  itemId: string;
  payload: Json;
}

// Answers the frame reads; the others stay unknown until a page gives them a
// shape.
interface Answers {
  login: SignInAnswer | null;
  signup: SignInAnswer | null;
  loadRememberMe: RememberedSignIn | null;
  getSettings: Settings;
  updateSettings: Settings;
  getAuthState: AuthState;
  refreshAuthState: AuthState;
  refreshAuthStateForce: AuthState;
  logout: CommandOutcome | null;
  resetAppToFreshStart: CommandOutcome | null;
  submitFeedback: CommandOutcome | null;
  submitSupportRequest: CommandOutcome | null;
  onboardingGetState: OnboardingState;
  getRecordingState: boolean;
  getAudioLevel: number;
  getAvailableMicrophones: Microphone[];
  getSelectedMicrophone: Microphone | null;
  getMicrophoneStatus: MicrophoneStatus;
  checkParakeetModel: ModelStatus;
  checkCanaryModel: ModelStatus;
  downloadParakeetModel: CommandOutcome | null;
  downloadCanaryModel: CommandOutcome | null;
  getTranscriptionHistory: HistoryItem[];
  clearTranscriptionHistory: boolean;
  deleteHistoryItem: boolean;
}

type PlainEntry = (typeof PLAIN_COMMANDS)[number];
type AnswerOf<M> = M extends keyof Answers ? Answers[M] : unknown;

// The answer of each command the layer sends, by command name.
export type CommandAnswers = { [E in PlainEntry as E[1]]: AnswerOf<E[0]> } & {
  transcribe_audio: string;
  open_assistant_overlay: unknown;
  test_ai_cleanup: unknown;
};

export type PlainMethods = {
  [E in PlainEntry as E[0]]: E[2] extends keyof ArgumentTypes
    ? (value: ArgumentTypes[E[2]]) => Promise<AnswerOf<E[0]>>
    : () => Promise<AnswerOf<E[0]>>;
};

export interface AssistantOverlayRequest {
  prompt: string;
  answer: string;
  transcription?: string | null;
}

// The three methods whose arguments do not follow the plain rule.
export interface SpecialMethods {
  transcribe(audio: ArrayBuffer | ArrayBufferView, mimeType?: string | null): Promise<string>;
  openAssistantOverlay(request: AssistantOverlayRequest): Promise<unknown>;
  testAiCleanup(text: string, modelName?: string | null): Promise<unknown>;
}

export function bytesOf(audio: ArrayBuffer | ArrayBufferView): number[] {
  const view = ArrayBuffer.isView(audio)
    ? new Uint8Array(audio.buffer, audio.byteOffset, audio.byteLength)
    : new Uint8Array(audio);
  return Array.from(view);
}
