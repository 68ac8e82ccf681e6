import { useCallback, useEffect, useRef, useState } from "react";
import type { NativeAPI } from "../native/nativeApi";
import type { AuthState, HistoryItem, Microphone } from "../native/types";
import { UNKNOWN_MODELS, rowFromStatus, type ModelName, type ModelRow, type ModelRows } from "./localModels";
import { defaultMicrophoneName, listWebViewInputs } from "./microphones";
import { useSettingsCopy, type SettingsCopy } from "./useSettingsCopy";

const FOCUS_DELAY_MS = 150;
const DEVICE_CHANGE_DELAY_MS = 150;
const FOCUS_REFRESH_INTERVAL_MS = 60_000;
const FORCED_REFRESH_INTERVAL_MS = 30 * 60_000;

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

// A list answer as a list: anything else the native side sends reads as empty.
const asList = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

interface Loaded {
  loaded: boolean;
  authState?: AuthState;
  isRecording?: boolean;
  history: HistoryItem[];
  microphones: Microphone[];
  defaultMicrophone?: string;
  models: ModelRows;
}

// The main view's data: the first load, and keeping the account state, the
// settings, the history, the microphones and the model downloads fresh while
// the view is mounted.
export function useMainData(api: NativeAPI | undefined): MainData {
  const copy = useSettingsCopy(api, api?.platform ?? "");
  const { replaceSettings } = copy;
  const [data, setData] = useState<Loaded>({ loaded: false, history: [], microphones: [], models: UNKNOWN_MODELS });
  // The throttled and the forced refresh share one running mark and the
  // start time of the last refresh.
  const refreshing = useRef(false);
  const lastRefreshStart = useRef(0);
  const alive = useRef(true);

  const update = useCallback((patch: Partial<Loaded> | ((current: Loaded) => Partial<Loaded>)) => {
    if (!alive.current) return;
    setData((current) => ({ ...current, ...(typeof patch === "function" ? patch(current) : patch) }));
  }, []);

  const reloadHistory = useCallback(async () => {
    if (!api) return;
    try {
      update({ history: asList(await api.getTranscriptionHistory()) });
    } catch (error) {
      console.error("Failed to load transcription history:", error);
    }
  }, [api, update]);

  const listMicrophones = useCallback(async () => {
    if (!api) return;
    let microphones: Microphone[] = [];
    try {
      microphones = asList(await api.getAvailableMicrophones());
    } catch (error) {
      console.error("Failed to list microphones:", error);
    }
    update({ microphones, defaultMicrophone: defaultMicrophoneName(microphones, await listWebViewInputs()) });
  }, [api, update]);

  useEffect(() => {
    alive.current = true;
    if (!api) {
      update({ loaded: true });
      return;
    }

    // Each answer is kept on its own, so one failing command hides nothing
    // else; the model checks go last.
    const load = <T>(request: () => Promise<T>, keep: (value: T) => void) =>
      request().then(keep, (error: unknown) => console.error("Failed to load settings:", error));
    (async () => {
      await Promise.all([
        load(api.getSettings, replaceSettings),
        load(api.getAuthState, (authState) => {
          update({ authState });
          // Its answer arrives through "auth-state-changed"; the first data does not wait for it.
          if (authState?.authenticated === true) {
            api.refreshAuthState().catch((error: unknown) => console.error("Failed to refresh auth state on load:", error));
          }
        }),
      ]);
      await Promise.all([
        load(api.getRecordingState, (isRecording) => update({ isRecording })),
        load(api.getTranscriptionHistory, (history) => update({ history: asList(history) })),
        load(api.getAvailableMicrophones, async (answer) => {
          const microphones = asList<Microphone>(answer);
          update({ microphones, defaultMicrophone: defaultMicrophoneName(microphones, await listWebViewInputs()) });
        }),
      ]);
      await Promise.all([
        load(api.checkParakeetModel, (status) =>
          update((current) => ({ models: { ...current.models, parakeet: rowFromStatus(status) } })),
        ),
        load(api.checkCanaryModel, (status) =>
          update((current) => ({ models: { ...current.models, canary: rowFromStatus(status) } })),
        ),
      ]);
      update({ loaded: true });
    })();

    const refreshAuth = (force: boolean) => {
      if (refreshing.current) {
        return;
      }
      refreshing.current = true;
      lastRefreshStart.current = Date.now();
      const request = force ? api.refreshAuthStateForce() : api.refreshAuthState();
      request
        .then(
          (authState) => update({ authState }),
          (error: unknown) =>
            console.error(
              force ? "Failed to force-refresh auth state:" : "Failed to refresh auth state on focus:",
              error,
            ),
        )
        .finally(() => {
          refreshing.current = false;
        });
    };

    const refreshOnReturn = () => {
      if (Date.now() - lastRefreshStart.current < FOCUS_REFRESH_INTERVAL_MS) {
        return;
      }
      refreshAuth(false);
    };

    const timers = new Set<ReturnType<typeof setTimeout>>();
    const later = (delay: number, work: () => void) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        work();
      }, delay);
      timers.add(timer);
    };

    const onFocus = () =>
      later(FOCUS_DELAY_MS, () => {
        refreshOnReturn();
        void listMicrophones();
      });
    // The forced refresh keeps its 30-minute cadence, but no timer waits while
    // the page is hidden: a hidden window wakes nothing. A tick that fell due
    // meanwhile runs as soon as the page shows again.
    let forcedDue = Date.now() + FORCED_REFRESH_INTERVAL_MS;
    let forced: ReturnType<typeof setTimeout> | undefined;
    const scheduleForced = () => {
      clearTimeout(forced);
      forced = undefined;
      if (document.visibilityState === "hidden") return;
      forced = setTimeout(() => {
        forcedDue = Date.now() + FORCED_REFRESH_INTERVAL_MS;
        refreshAuth(true);
        scheduleForced();
      }, Math.max(0, forcedDue - Date.now()));
    };
    scheduleForced();

    const onVisibility = () => {
      if (document.visibilityState === "visible") refreshOnReturn();
      scheduleForced();
    };
    const onDeviceChange = () => later(DEVICE_CHANGE_DELAY_MS, () => void listMicrophones());

    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisibility);
    navigator.mediaDevices?.addEventListener?.("devicechange", onDeviceChange);

    const progress = (name: ModelName) => (payload: ModelRow["progress"]) =>
      update((current) => ({ models: { ...current.models, [name]: { ...current.models[name], progress: payload } } }));
    const reload = () => void reloadHistory();
    const subscriptions = [
      api.onAuthStateChanged((authState) => {
        update({ authState });
        api.getSettings().then(replaceSettings, (error: unknown) =>
          console.error("Failed to refresh settings after auth change:", error),
        );
        void listMicrophones();
      }),
      api.onTranscriptionCompleted(reload),
      api.onParakeetDownloadProgress(progress("parakeet")),
      api.onCanaryDownloadProgress(progress("canary")),
    ];

    return () => {
      alive.current = false;
      for (const end of subscriptions) end();
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisibility);
      navigator.mediaDevices?.removeEventListener?.("devicechange", onDeviceChange);
      clearTimeout(forced);
      timers.forEach(clearTimeout);
    };
  }, [api, update, replaceSettings, reloadHistory, listMicrophones]);

  const setAuthState = useCallback((authState: AuthState) => update({ authState }), [update]);
  const clearShownHistory = useCallback(() => update({ history: [] }), [update]);

  const removeHistoryItem = useCallback(
    (id: string) => update((current) => ({ history: current.history.filter((item) => item.id !== id) })),
    [update],
  );

  const { saveMicrophone } = copy;
  const selectMicrophone = useCallback(
    async (name: string | null) => {
      if (await saveMicrophone(name)) await listMicrophones();
    },
    [saveMicrophone, listMicrophones],
  );

  const setModel = useCallback(
    (name: ModelName, change: (row: ModelRow) => ModelRow) =>
      update((current) => ({ models: { ...current.models, [name]: change(current.models[name]) } })),
    [update],
  );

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
