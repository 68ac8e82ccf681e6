import { Select } from "../../components";
import { SYSTEM_DEFAULT } from "../../shell/microphones";
import { useMainState } from "../../shell/MainState";
import { microphoneOptions } from "./microphoneOptions";

export function MicrophoneSelect({ labelledBy }: { labelledBy?: string }) {
  const { microphones, defaultMicrophone, settings, selectMicrophone } = useMainState();
  const selected = typeof settings.selectedMicrophone === "string" ? settings.selectedMicrophone : null;
  return (
    <Select
      aria-labelledby={labelledBy}
      value={selected ?? SYSTEM_DEFAULT}
      options={microphoneOptions(microphones, selected, defaultMicrophone)}
      onValueChange={(value) => void selectMicrophone(value === SYSTEM_DEFAULT ? null : value)}
    />
  );
}
