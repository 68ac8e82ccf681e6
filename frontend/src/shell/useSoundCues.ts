import { useEffect } from "react";
import type { NativeAPI } from "../native/nativeApi";
import { useUiSounds } from "../sounds/useUiSounds";
import { RECORDING_STATE_EVENTS, type PageRecordingState } from "./pageRecordingState";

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
    // The loop belongs to transcribing: it also stops whenever the state
    // moves on for a reason none of the cues above covers (a new recording
    // preparing while the previous one still transcribes).
    let state: PageRecordingState = "idle";
    for (const [subscribe, next] of RECORDING_STATE_EVENTS) {
      unsubscribes.push(
        api[subscribe](() => {
          if (state === "transcribing" && next !== "transcribing") player.stopLoop();
          state = next;
        }),
      );
    }
    return () => {
      player.stopAll();
      // Only this view's subscriptions: other pages may listen to the same events.
      for (const unsubscribe of unsubscribes) unsubscribe();
    };
  }, [api, player]);
}
