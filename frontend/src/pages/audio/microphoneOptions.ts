import type { SelectOption } from "../../components";
import type { Microphone } from "../../native/types";
import { SYSTEM_DEFAULT } from "../../shell/microphones";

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
