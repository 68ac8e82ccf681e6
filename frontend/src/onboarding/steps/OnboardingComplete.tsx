import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function OnboardingComplete(props: StepProps) {
  return <StepPlaceholder {...props} title="You're all set" />;
}
