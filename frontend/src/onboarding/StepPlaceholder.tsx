import type { StepProps } from "./stepProps";
import { StepsLayout } from "./stepsLayout";

// What the two steps that keep their place in the numbering but are never
// shown (nextOnboardingStep passes over them) render, should one be reached:
// its title and the way back and on, with nothing to fill in.
export function StepPlaceholder({ title, currentStep, goToStep }: StepProps & { title: string }) {
  return (
    <StepsLayout
      step={currentStep}
      title={title}
      onBack={() => goToStep(currentStep - 1)}
      onContinue={() => goToStep(currentStep + 1)}
    >
      <h1 className="text-3xl font-semibold">{title}</h1>
    </StepsLayout>
  );
}
