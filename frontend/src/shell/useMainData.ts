import { useCallback, useEffect } from "react";
import type { NativeAPI } from "../native/nativeApi";
import type { AuthState, HistoryItem, Microphone } from "../native/types";
import type { ModelName, ModelRow, ModelRows } from "./localModels";
import { loadFirstData } from "./mainData/firstLoad";
import { useLoadedData } from "./mainData/loadedData";
import { useAuthRefresh } from "./mainData/useAuthRefresh";
import { useHistoryList } from "./mainData/useHistoryList";
import { useMicrophoneList } from "./mainData/useMicrophoneList";
import { useModelRows } from "./mainData/useModelRows";
import { useSettingsCopy, type SettingsCopy } from "./useSettingsCopy";

export interface MainData extends SettingsCopy {
  loaded: boolean;
  authState?: AuthState;
  isRecording?: boolean;
  history: HistoryItem[];
  /** Takes an account state that a page received (sign-out, reset). */
  setAuthState(authState: AuthState): void;
  /** Empties the shown history (the native side has already dropped it). */
  clearShownHistory(): void;
  /** Asks for the history again; a failure keeps the list shown. */
  reloadHistory(): Promise<void>;
  /** Takes one entry out of the list after its deletion succeeded. */
  removeHistoryItem(id: string): void;
  microphones: Microphone[];
  defaultMicrophone?: string;
  /** Saves the choice ("__system_default__" given as null), then lists the microphones again. */
  selectMicrophone(name: string | null): Promise<void>;
  models: ModelRows;
  setModel(name: ModelName, update: (row: ModelRow) => ModelRow): void;
}

// The main view's data: the first load, and keeping the account state, the
// settings, the history, the microphones and the model downloads fresh while
// the view is mounted.
export function useMainData(api: NativeAPI | undefined): MainData {
  const copy = useSettingsCopy(api, api?.platform ?? "");
  const { replaceSettings, saveMicrophone } = copy;
  const [data, update] = useLoadedData();
  const { reloadHistory, clearShownHistory, removeHistoryItem } = useHistoryList(api, update);
  const { setModel, showProgress } = useModelRows(update);
  useAuthRefresh(api, update);
  const { listMicrophones, selectMicrophone } = useMicrophoneList(api, update, saveMicrophone);

  useEffect(() => {
    if (!api) {
      update({ loaded: true });
      return;
    }
    void loadFirstData(api, update, replaceSettings);
    const subscriptions = [
      api.onAuthStateChanged((authState) => {
        update({ authState });
        api.getSettings().then(replaceSettings, (error: unknown) =>
          console.error("Failed to refresh settings after auth change:", error),
        );
        void listMicrophones();
      }),
      api.onTranscriptionCompleted(() => void reloadHistory()),
      api.onParakeetDownloadProgress(showProgress("parakeet")),
      api.onCanaryDownloadProgress(showProgress("canary")),
    ];
    return () => subscriptions.forEach((end) => end());
  }, [api, update, replaceSettings, reloadHistory, listMicrophones, showProgress]);

  const setAuthState = useCallback((authState: AuthState) => update({ authState }), [update]);

  return {
    ...copy,
    ...data,
    setAuthState,
    clearShownHistory,
    reloadHistory,
    removeHistoryItem,
    selectMicrophone,
    setModel,
  };
}
