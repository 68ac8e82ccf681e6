import type { Microphone } from "../native/types";

export const SYSTEM_DEFAULT = "__system_default__";

/** Audio inputs the web view itself lists, as far as it has labels for them. */
export interface WebViewInput {
  deviceId: string;
  label: string;
}

/**
 * The default microphone's name: the listed entry marked default, else the
 * web view's own first labelled input (the one with id "default" first),
 * without a leading "Default - ".
 */
export function defaultMicrophoneName(list: Microphone[], webViewInputs: WebViewInput[]): string | undefined {
  const marked = list.find((microphone) => microphone.isDefault);
  if (marked) return marked.name;
  const labelled = webViewInputs.filter((input) => input.label !== "");
  const input = labelled.find((candidate) => candidate.deviceId === "default") ?? labelled[0];
  return input?.label.replace(/^default - /i, "");
}

/** The microphone in use: the selected one (listed or not), else the default, else the first listed. */
export function currentMicrophoneName(
  list: Microphone[],
  selected: string | null,
  defaultName: string | undefined,
): string | undefined {
  if (selected !== null) return list.find((microphone) => microphone.name === selected)?.name ?? selected;
  return defaultName ?? list[0]?.name;
}

export async function listWebViewInputs(): Promise<WebViewInput[]> {
  try {
    const devices = (await navigator.mediaDevices?.enumerateDevices?.()) ?? [];
    return devices
      .filter((device) => device.kind === "audioinput")
      .map((device) => ({ deviceId: device.deviceId, label: device.label }));
  } catch {
    return [];
  }
}
