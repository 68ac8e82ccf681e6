import { StepPlaceholder } from "../StepPlaceholder";
import type { StepProps } from "../stepProps";

export default function VoiceProcessing(props: StepProps) {
  return <StepPlaceholder {...props} title="Voice processing" />;
}
