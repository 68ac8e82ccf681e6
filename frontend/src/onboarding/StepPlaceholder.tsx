import { LAST_STEP } from "./nextOnboardingStep";
import type { StepProps } from "./stepProps";
import { StepsLayout } from "./stepsLayout";

// Stands in for a step until the sub-system that serves it brings its own.
export function StepPlaceholder({ title, currentStep, goToStep, onComplete }: StepProps & { title: string }) {
  const finish = currentStep === LAST_STEP && onComplete;
  return (
    <StepsLayout>
      <h1 className="mb-8 text-3xl font-semibold">{title}</h1>
      <div className="flex gap-3">
        {currentStep > 1 && (
          <button
            type="button"
            className="rounded-lg border border-border px-4 py-2 text-sm"
            onClick={() => goToStep(currentStep - 1)}
          >
            Back
          </button>
        )}
        <button
          type="button"
          className="rounded-lg bg-tlv-blue px-4 py-2 text-sm text-white"
          onClick={() => (finish ? finish() : goToStep(currentStep + 1))}
        >
          Continue
        </button>
      </div>
    </StepsLayout>
  );
}
