import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function LanguageSelection(props: StepProps) {
  return <StepPlaceholder {...props} title="Language" />;
}
