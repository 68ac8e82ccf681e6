import { useEffect } from "react";
import type { NativeAPI } from "../native/nativeApi";
import { useUiSounds } from "../sounds/useUiSounds";

const STOP_ALL_EVENTS = [
  "recording-error",
  "processing-error",
  "transcription-empty",
  "ai-cleanup-error",
  "assistant-answer-completed",
  "assistant-answer-error",
] as const;

const CUE_EVENTS = [
  "recording-started",
  "recording-stopped",
  "transcription-started",
  "transcription-completed",
  "assistant-answer-started",
  "text-inserted",
  "text-copied-to-clipboard",
] as const;

// Plays the recording cycle's cues while the main view is mounted.
export function useSoundCues(api: NativeAPI | undefined, enabled: boolean) {
  const player = useUiSounds(enabled);

  useEffect(() => {
    if (!api) {
      return;
    }
    api.onRecordingStarted(() => player.play("start"));
    api.onRecordingStopped(() => player.play("stop"));
    api.onTranscriptionStarted(() => player.startLoop());
    api.onTranscriptionCompleted(() => player.stopLoop());
    api.onAssistantAnswerStarted(() => player.stopLoop());
    api.onTextInserted(() => player.play("completion"));
    api.onTextCopiedToClipboard(() => player.play("completion"));
    const stopAll = () => player.stopAll();
    api.onRecordingError(stopAll);
    api.onProcessingError(stopAll);
    api.onTranscriptionEmpty(stopAll);
    api.onAiCleanupError(stopAll);
    api.onAssistantAnswerCompleted(stopAll);
    api.onAssistantAnswerError(stopAll);
    return () => {
      player.stopAll();
      for (const event of [...CUE_EVENTS, ...STOP_ALL_EVENTS]) {
        api.removeAllListeners(event);
      }
    };
  }, [api, player]);
}
