import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function NameStep(props: StepProps) {
  return <StepPlaceholder {...props} title="Your name" />;
}
