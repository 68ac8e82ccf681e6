import { useCallback } from "react";
import type { Settings } from "../../../native/types";
import { useMainState } from "../../../shell/MainState";
import type { PageSettings } from "../../../shell/pageSettings";

export interface OrvelSettings {
  /** The main window's settings copy. */
  settings?: Settings;
  /** Signed in and not offline: the cloud features may be used. */
  cloudAvailable: boolean;
  /** Saves the settings changed by `change` through the main window's copy. */
  save(change: (settings: Settings) => Settings): void;
}

// What each section of the page gets: the settings and the way to change them.
export type SectionProps = Required<Pick<OrvelSettings, "settings">> & Pick<OrvelSettings, "save">;

// The keys this page writes; each change touches one of them.
const PAGE_KEYS = ["aiCleanup", "assistantTriggers", "assistantWebSearchEnabled"] as const;

// The Orvel page reads and writes the main window's one settings copy, so a
// change made here is the one every other page shows.
export function useOrvelSettings(): OrvelSettings {
  const { settings, saveSetting, cloudAvailable } = useMainState();

  const save = useCallback(
    (change: (current: Settings) => Settings) => {
      const next = change(settings as Settings);
      for (const key of PAGE_KEYS) {
        if (next[key] !== (settings as Settings)[key]) void saveSetting(key, next[key] as PageSettings[typeof key]);
      }
    },
    [settings, saveSetting],
  );

  return { settings: settings as Settings, cloudAvailable, save };
}
