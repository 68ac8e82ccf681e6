import { useCallback, useEffect } from "react";
import type { NativeAPI } from "../../native/nativeApi";
import type { Microphone } from "../../native/types";
import { defaultMicrophoneName, listWebViewInputs } from "../microphones";
import { asList, type Loaded, type UpdateLoaded } from "./loadedData";
import { FOCUS_DELAY_MS, delayedWork } from "./delayedWork";

const DEVICE_CHANGE_DELAY_MS = 150;

/** The listed microphones with the name of the default one. */
export async function microphoneData(microphones: Microphone[]): Promise<Pick<Loaded, "microphones" | "defaultMicrophone">> {
  return { microphones, defaultMicrophone: defaultMicrophoneName(microphones, await listWebViewInputs()) };
}

// The microphone list, asked for again when the window comes back and when
// a device comes or goes (as the web view or the sound system reports it).
export function useMicrophoneList(
  api: NativeAPI | undefined,
  update: UpdateLoaded,
  saveMicrophone: (name: string | null) => Promise<boolean>,
) {
  const listMicrophones = useCallback(async () => {
    if (!api) return;
    let microphones: Microphone[] = [];
    try {
      microphones = asList(await api.getAvailableMicrophones());
    } catch (error) {
      console.error("Failed to list microphones:", error);
    }
    update(await microphoneData(microphones));
  }, [api, update]);

  useEffect(() => {
    if (!api) return;
    const work = delayedWork();
    const onFocus = () => work.later(FOCUS_DELAY_MS, () => void listMicrophones());
    const onDeviceChange = () => work.later(DEVICE_CHANGE_DELAY_MS, () => void listMicrophones());
    window.addEventListener("focus", onFocus);
    navigator.mediaDevices?.addEventListener?.("devicechange", onDeviceChange);
    const unsubscribe = api.onMicrophonesChanged(onDeviceChange);
    return () => {
      unsubscribe();
      window.removeEventListener("focus", onFocus);
      navigator.mediaDevices?.removeEventListener?.("devicechange", onDeviceChange);
      work.cancelAll();
    };
  }, [api, listMicrophones]);

  const selectMicrophone = useCallback(
    async (name: string | null) => {
      if (await saveMicrophone(name)) await listMicrophones();
    },
    [saveMicrophone, listMicrophones],
  );

  return { listMicrophones, selectMicrophone };
}
