import type { SelectOption } from "../../components";
import type { Microphone } from "../../native/types";
import { SYSTEM_DEFAULT, currentMicrophoneName } from "../../shell/microphones";

/**
 * The microphone select's options: the system default first, then a chosen
 * microphone that is no longer listed, then every listed one.
 */
export function microphoneOptions(
  list: Microphone[],
  selected: string | null,
  defaultName: string | undefined,
): SelectOption[] {
  const options: SelectOption[] = [
    { value: SYSTEM_DEFAULT, label: defaultName ? `System default (${defaultName})` : "System default" },
  ];
  if (selected !== null && !list.some((microphone) => microphone.name === selected)) {
    options.push({ value: selected, label: `Unavailable: ${selected}` });
  }
  for (const microphone of list) options.push({ value: microphone.name, label: microphone.name });
  return options;
}

/** The Home page's microphone label: what records now, as far as the window knows. */
export function microphoneLabel(
  list: Microphone[],
  selected: string | null,
  defaultName: string | undefined,
): string {
  const current = currentMicrophoneName(list, selected, defaultName);
  if (selected !== null) return current ?? "No microphone";
  if (defaultName) return `System default (${defaultName})`;
  return current ?? (list.length > 0 ? "System default" : "No microphone");
}
