import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function UseCaseSelection(props: StepProps) {
  return <StepPlaceholder {...props} title="What will you use it for?" />;
}
