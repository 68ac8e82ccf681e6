import { useCallback, useRef, useState } from "react";
import { toast } from "../components/toast";
import type { NativeAPI } from "../native/nativeApi";
import { defaultSettings, normalizePageSettings, settingsToSend, type PageSettings } from "./pageSettings";

export interface SettingsCopy {
  settings: PageSettings;
  /** Normalises a settings object from the native side and makes it the copy. */
  replaceSettings(received: unknown): void;
  /**
   * Replaces one key, shows it at once and saves the whole object; a failed
   * save shows a toast and the copy keeps the new value. Resolves to whether
   * the save succeeded.
   */
  saveSetting<K extends keyof PageSettings>(key: K, value: PageSettings[K]): Promise<boolean>;
  /** The microphone choice: saved like any key, then the normalised answer becomes the copy. */
  saveMicrophone(name: string | null): Promise<boolean>;
}

// The main window's one copy of the settings. The latest copy is also kept
// in a ref so that two quick changes build on each other, not on a render
// that is already stale.
export function useSettingsCopy(api: NativeAPI | undefined, platform: string): SettingsCopy {
  const [settings, setSettings] = useState(() => defaultSettings(platform));
  const current = useRef(settings);

  const replace = useCallback((next: PageSettings) => {
    current.current = next;
    setSettings(next);
  }, []);

  const replaceSettings = useCallback(
    (received: unknown) => replace(normalizePageSettings(received, platform)),
    [replace, platform],
  );

  const send = useCallback(
    async <K extends keyof PageSettings>(key: K, value: PageSettings[K]) => {
      const next = { ...current.current, [key]: value } as PageSettings;
      replace(next);
      if (!api) throw new Error("Native API not available");
      return api.updateSettings(settingsToSend(next));
    },
    [api, replace],
  );

  const saveSetting = useCallback(
    async <K extends keyof PageSettings>(key: K, value: PageSettings[K]) => {
      try {
        await send(key, value);
        return true;
      } catch (error) {
        console.error("Failed to save settings:", error);
        toast("Failed to save settings", { description: "Please try again." });
        return false;
      }
    },
    [send],
  );

  const saveMicrophone = useCallback(
    async (name: string | null) => {
      try {
        replaceSettings(await send("selectedMicrophone", name));
        return true;
      } catch (error) {
        console.error("Failed to save microphone selection:", error);
        toast("Failed to save microphone selection", { description: "Please try again." });
        return false;
      }
    },
    [send, replaceSettings],
  );

  return { settings, replaceSettings, saveSetting, saveMicrophone };
}
