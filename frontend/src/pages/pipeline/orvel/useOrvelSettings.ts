import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { getNativeAPI } from "../../../native/getNativeAPI";
import type { AuthState, Settings } from "../../../native/types";

export interface OrvelSettings {
  /** The settings as last read or written; absent until read. */
  settings?: Settings;
  /** Signed in and not offline: the cloud features may be used. */
  cloudAvailable: boolean;
  /** Writes the whole settings object, changed by `change`. */
  save(change: (settings: Settings) => Settings): void;
}

// What each section of the page gets: the settings and the way to change them.
export type SectionProps = Required<Pick<OrvelSettings, "settings">> & Pick<OrvelSettings, "save">;

const cloudAvailableIn = (auth: AuthState | undefined) => auth?.authenticated === true && auth.offline !== true;

// The Orvel page's own copy of the settings and the account state. Kept in
// this one hook so that the page can move to the main window's shared copy.
export function useOrvelSettings(): OrvelSettings {
  const api = getNativeAPI();
  const [settings, setSettings] = useState<Settings>();
  const [auth, setAuth] = useState<AuthState>();
  // Every write starts from the newest settings, also between two renders
  // (one write per keystroke).
  const latest = useRef<Settings | undefined>(undefined);

  useEffect(() => {
    if (!api) return;
    let alive = true;
    api.getSettings().then(
      (loaded) => {
        if (!alive || latest.current) return;
        latest.current = loaded;
        setSettings(loaded);
      },
      (error: unknown) => console.error("Failed to load settings:", error),
    );
    api.getAuthState().then(
      (loaded) => alive && setAuth(loaded),
      (error: unknown) => console.error("Failed to load settings:", error),
    );
    const endAuthSubscription = api.onAuthStateChanged(setAuth);
    return () => {
      alive = false;
      endAuthSubscription();
    };
  }, [api]);

  const save = useCallback(
    (change: (settings: Settings) => Settings) => {
      // Without the stored settings a write would replace them with a fragment.
      if (!api || !latest.current) return;
      const next = change(latest.current);
      latest.current = next;
      setSettings(next);
      api.updateSettings(next).catch((error: unknown) => {
        console.error("Failed to save settings:", error);
        toast.error("Failed to save settings", { description: "Please try again." });
      });
    },
    [api],
  );

  return { settings, cloudAvailable: cloudAvailableIn(auth), save };
}
