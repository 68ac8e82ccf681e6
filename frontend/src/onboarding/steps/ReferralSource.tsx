import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function ReferralSource(props: StepProps) {
  return <StepPlaceholder {...props} title="How did you hear about us?" />;
}
