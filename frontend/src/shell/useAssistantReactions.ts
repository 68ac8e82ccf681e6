import { useEffect, useState } from "react";
import { showErrorToast } from "../components/errorToast";
import type { NativeAPI } from "../native/nativeApi";
import { friendlyAssistantError } from "./assistantError";

export type AssistantStatus = "idle" | "processing" | "error";

// The main window's reactions to the spoken assistant's requests: its status,
// the history reload after an answer and the error toast. The sound cues of
// the same events are useSoundCues'.
export function useAssistantReactions(api: NativeAPI | undefined, reloadHistory: () => void): AssistantStatus {
  const [status, setStatus] = useState<AssistantStatus>("idle");
  useEffect(() => {
    if (!api) return;
    const unsubscribes = [
      api.onAssistantAnswerStarted(() => setStatus("processing")),
      api.onAssistantAnswerCompleted(() => {
        setStatus("idle");
        reloadHistory();
      }),
      api.onAssistantAnswerError((error) => {
        showErrorToast(`Orvel failed: ${friendlyAssistantError(error)}`);
        setStatus("error");
      }),
    ];
    return () => unsubscribes.forEach((unsubscribe) => unsubscribe());
  }, [api, reloadHistory]);
  return status;
}
