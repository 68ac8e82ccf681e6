import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function ShortcutSetup(props: StepProps) {
  return <StepPlaceholder {...props} title="Shortcut" />;
}
