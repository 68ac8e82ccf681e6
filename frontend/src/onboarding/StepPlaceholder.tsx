import type { StepProps } from "./stepProps";
import { StepsLayout } from "./stepsLayout";

// Stands in for a step until the sub-system that serves it brings its own.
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
