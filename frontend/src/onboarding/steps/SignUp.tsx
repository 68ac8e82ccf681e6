import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function SignUp(props: StepProps) {
  return <StepPlaceholder {...props} title="Sign up" />;
}
