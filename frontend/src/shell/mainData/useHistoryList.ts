import { useCallback } from "react";
import type { NativeAPI } from "../../native/nativeApi";
import { asList, type UpdateLoaded } from "./loadedData";

// The shown transcription history and its changes.
export function useHistoryList(api: NativeAPI | undefined, update: UpdateLoaded) {
  const reloadHistory = useCallback(async () => {
    if (!api) return;
    try {
      update({ history: asList(await api.getTranscriptionHistory()) });
    } catch (error) {
      console.error("Failed to load transcription history:", error);
    }
  }, [api, update]);

  const clearShownHistory = useCallback(() => update({ history: [] }), [update]);

  const removeHistoryItem = useCallback(
    (id: string) => update((current) => ({ history: current.history.filter((item) => item.id !== id) })),
    [update],
  );

  return { reloadHistory, clearShownHistory, removeHistoryItem };
}
