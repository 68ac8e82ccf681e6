import { useEffect, useRef } from "react";
import type { NativeAPI } from "../../native/nativeApi";
import type { UpdateLoaded } from "./loadedData";
import { FOCUS_DELAY_MS, delayedWork } from "./delayedWork";

const FOCUS_REFRESH_INTERVAL_MS = 60_000;
const FORCED_REFRESH_INTERVAL_MS = 30 * 60_000;

// Keeps the account state fresh: when the window comes back, at most once a
// minute, and forced every 30 minutes while the page shows.
export function useAuthRefresh(api: NativeAPI | undefined, update: UpdateLoaded) {
  // The throttled and the forced refresh share one running mark and the
  // start time of the last refresh.
  const refreshing = useRef(false);
  const lastRefreshStart = useRef(0);

  useEffect(() => {
    if (!api) return;

    // A forced refresh that fell due while another refresh was running on the
    // page's return; it starts as soon as that one has answered.
    let forcedAfterRunning = false;

    const refreshAuth = (force: boolean) => {
      if (refreshing.current) return;
      refreshing.current = true;
      lastRefreshStart.current = Date.now();
      const request = force ? api.refreshAuthStateForce() : api.refreshAuthState();
      request
        .then(
          (authState) => update({ authState }),
          (error: unknown) =>
            console.error(force ? "Failed to force-refresh auth state:" : "Failed to refresh auth state on focus:", error),
        )
        .finally(() => {
          refreshing.current = false;
          if (forcedAfterRunning) {
            forcedAfterRunning = false;
            refreshAuth(true);
          }
        });
    };

    const refreshOnReturn = () => {
      if (Date.now() - lastRefreshStart.current < FOCUS_REFRESH_INTERVAL_MS) return;
      refreshAuth(false);
    };

    // The forced refresh keeps its 30-minute cadence, but no timer waits while
    // the page is hidden: a hidden window wakes nothing.
    let forcedDue = Date.now() + FORCED_REFRESH_INTERVAL_MS;
    let forced: ReturnType<typeof setTimeout> | undefined;
    const scheduleForced = () => {
      clearTimeout(forced);
      forced = undefined;
      if (document.visibilityState === "hidden") return;
      forced = setTimeout(() => {
        runForced();
        scheduleForced();
      }, Math.max(0, forcedDue - Date.now()));
    };

    // A forced refresh that falls due runs now, or follows the refresh still
    // running: skipped there, it would wait another 30 minutes.
    const runForced = () => {
      forcedDue = Date.now() + FORCED_REFRESH_INTERVAL_MS;
      if (refreshing.current) forcedAfterRunning = true;
      else refreshAuth(true);
    };
    scheduleForced();

    // On the page's return a forced refresh that fell due meanwhile takes the
    // place of the plain one.
    const refreshOnShow = () => {
      if (Date.now() < forcedDue) refreshOnReturn();
      else runForced();
    };

    const work = delayedWork();
    const onFocus = () => work.later(FOCUS_DELAY_MS, refreshOnReturn);
    const onVisibility = () => {
      if (document.visibilityState === "visible") refreshOnShow();
      scheduleForced();
    };
    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisibility);
      clearTimeout(forced);
      forcedAfterRunning = false;
      work.cancelAll();
    };
  }, [api, update]);
}
