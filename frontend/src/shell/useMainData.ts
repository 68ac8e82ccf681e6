import { useCallback, useEffect, useRef, useState } from "react";
import type { NativeAPI } from "../native/nativeApi";
import type { AuthState, Microphone, ModelStatus, Settings } from "../native/types";

const FOCUS_DELAY_MS = 150;
const DEVICE_CHANGE_DELAY_MS = 150;
const FOCUS_REFRESH_INTERVAL_MS = 60_000;
const FORCED_REFRESH_INTERVAL_MS = 30 * 60_000;

export interface MainData {
  loaded: boolean;
  settings?: Settings;
  authState?: AuthState;
  isRecording?: boolean;
  history?: unknown;
  microphones?: Microphone[];
  parakeetStatus?: ModelStatus;
  canaryStatus?: ModelStatus;
}

// The main view's data: the first load, and keeping the account state and
// the microphone list fresh while the view is mounted. `reloadHistory` asks
// for the history again.
export function useMainData(api: NativeAPI | undefined): MainData & { reloadHistory(): void } {
  const [data, setData] = useState<MainData>({ loaded: false });
  const refreshing = useRef(false);
  const lastFocusRefresh = useRef(0);

  useEffect(() => {
    if (!api) {
      setData({ loaded: true });
      return;
    }
    let alive = true;
    const update = (patch: Partial<MainData>) => {
      if (alive) setData((current) => ({ ...current, ...patch }));
    };

    // Each answer is kept on its own, so one failing command hides nothing
    // else; the model checks go last.
    const load = <K extends keyof MainData>(key: K, request: () => Promise<MainData[K]>) =>
      request().then(
        (value) => update({ [key]: value } as Partial<MainData>),
        (error: unknown) => console.error("Failed to load settings:", error),
      );
    (async () => {
      await Promise.all([load("settings", api.getSettings), load("authState", api.getAuthState)]);
      await Promise.all([
        load("isRecording", api.getRecordingState),
        load("history", api.getTranscriptionHistory),
        load("microphones", api.getAvailableMicrophones),
      ]);
      await Promise.all([load("parakeetStatus", api.checkParakeetModel), load("canaryStatus", api.checkCanaryModel)]);
      update({ loaded: true });
    })();

    const listMicrophones = () => {
      api.getAvailableMicrophones().then(
        (microphones) => update({ microphones }),
        (error: unknown) => console.error("Failed to list microphones:", error),
      );
    };

    const refreshAuth = (force: boolean) => {
      if (refreshing.current) {
        return;
      }
      refreshing.current = true;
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
      const now = Date.now();
      if (refreshing.current || now - lastFocusRefresh.current < FOCUS_REFRESH_INTERVAL_MS) {
        return;
      }
      lastFocusRefresh.current = now;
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
        listMicrophones();
      });
    const onVisibility = () => {
      if (document.visibilityState === "visible") refreshOnReturn();
    };
    const onDeviceChange = () => later(DEVICE_CHANGE_DELAY_MS, listMicrophones);
    const forced = setInterval(() => refreshAuth(true), FORCED_REFRESH_INTERVAL_MS);

    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisibility);
    navigator.mediaDevices?.addEventListener?.("devicechange", onDeviceChange);

    const endAuthSubscription = api.onAuthStateChanged((authState) => {
      update({ authState });
      api.getSettings().then(
        (settings) => update({ settings }),
        (error: unknown) => console.error("Failed to refresh settings after auth change:", error),
      );
    });

    return () => {
      alive = false;
      endAuthSubscription();
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisibility);
      navigator.mediaDevices?.removeEventListener?.("devicechange", onDeviceChange);
      clearInterval(forced);
      timers.forEach(clearTimeout);
    };
  }, [api]);

  const reloadHistory = useCallback(() => {
    api?.getTranscriptionHistory().then(
      (history) => setData((current) => ({ ...current, history })),
      (error: unknown) => console.error("Failed to reload history:", error),
    );
  }, [api]);

  return { ...data, reloadHistory };
}
