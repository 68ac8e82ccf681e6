import { useEffect } from "react";
import type { NativeAPI } from "../native/nativeApi";
import { useUiSounds } from "../sounds/useUiSounds";

// Plays the recording cycle's cues while the main view is mounted.
export function useSoundCues(api: NativeAPI | undefined, enabled: boolean) {
  const player = useUiSounds(enabled);

  useEffect(() => {
    if (!api) {
      return;
    }
    const stopAll = () => player.stopAll();
    const unsubscribes = [
      api.onRecordingStarted(() => player.play("start")),
      api.onRecordingStopped(() => player.play("stop")),
      api.onTranscriptionStarted(() => player.startLoop()),
      api.onTranscriptionCompleted(() => player.stopLoop()),
      api.onAssistantAnswerStarted(() => player.stopLoop()),
      api.onTextInserted(() => player.play("completion")),
      api.onTextCopiedToClipboard(() => player.play("completion")),
      api.onRecordingError(stopAll),
      api.onProcessingError(stopAll),
      api.onTranscriptionEmpty(stopAll),
      api.onAiCleanupError(stopAll),
      api.onAssistantAnswerCompleted(stopAll),
      api.onAssistantAnswerError(stopAll),
    ];
    return () => {
      player.stopAll();
      // Only this view's subscriptions: other pages may listen to the same events.
      for (const unsubscribe of unsubscribes) unsubscribe();
    };
  }, [api, player]);
}
