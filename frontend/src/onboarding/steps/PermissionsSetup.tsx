import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function PermissionsSetup(props: StepProps) {
  return <StepPlaceholder {...props} title="Permissions" />;
}
