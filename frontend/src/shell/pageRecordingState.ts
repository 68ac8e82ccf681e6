import type { SubscriptionMethods } from "../native/events";

/** Where the recording cycle is, as the main window follows it from the native events. */
export type PageRecordingState = "idle" | "recording" | "transcribing" | "processing" | "error";

// The subscription of each event that moves the state, and where it moves it.
export const RECORDING_STATE_EVENTS: [keyof SubscriptionMethods, PageRecordingState][] = [
  ["onRecordingPreparing", "recording"],
  ["onRecordingStarted", "recording"],
  ["onTranscriptionStarted", "transcribing"],
  ["onAssistantAnswerStarted", "processing"],
  ["onTranscriptionCompleted", "idle"],
  ["onTranscriptionEmpty", "idle"],
  ["onAssistantAnswerCompleted", "idle"],
  ["onRecordingError", "error"],
  ["onProcessingError", "error"],
  ["onAssistantAnswerError", "error"],
];
