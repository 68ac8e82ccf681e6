import type { AuthState, DownloadProgress, UpdaterStatus } from "./types";

// The events the layer offers subscriptions for, by subscription method.
export const SUBSCRIPTIONS = {
  onRecordingPreparing: "recording-preparing",
  onRecordingStarted: "recording-started",
  onRecordingStopped: "recording-stopped",
  onRecordingSpeechState: "recording-speech-state",
  onRecordingError: "recording-error",
  onTranscriptionStarted: "transcription-started",
  onTranscriptionCompleted: "transcription-completed",
  onTranscriptionEmpty: "transcription-empty",
  onTextInserted: "text-inserted",
  onTextCopiedToClipboard: "text-copied-to-clipboard",
  onProcessingError: "processing-error",
  onAiCleanupStarted: "ai-cleanup-started",
  onAiCleanupCompleted: "ai-cleanup-completed",
  onAiCleanupError: "ai-cleanup-error",
  onAssistantAnswerStarted: "assistant-answer-started",
  onAssistantAnswerCompleted: "assistant-answer-completed",
  onAssistantAnswerError: "assistant-answer-error",
  onOptionKeyWarning: "option-key-warning",
  onAuthStateChanged: "auth-state-changed",
  onFnKeyEvent: "fn-key-event",
  onShortcutKeysEvent: "shortcut-keys-event",
  onParakeetDownloadProgress: "parakeet:download-progress",
  onCanaryDownloadProgress: "canary:download-progress",
  onUpdaterStatus: "updater-status",
  onMicrophonesChanged: "microphones-changed",
} as const;

interface Payloads {
  onAuthStateChanged: AuthState;
  onUpdaterStatus: UpdaterStatus;
  onRecordingError: string;
  onProcessingError: string;
  onParakeetDownloadProgress: DownloadProgress;
  onCanaryDownloadProgress: DownloadProgress;
}

type PayloadOf<M> = M extends keyof Payloads ? Payloads[M] : unknown;

export type SubscriptionMethods = {
  [M in keyof typeof SUBSCRIPTIONS]: (callback: (payload: PayloadOf<M>) => void) => () => void;
};
