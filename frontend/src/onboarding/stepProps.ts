import type { NativeAPI } from "../native/nativeApi";
import type { OnboardingValues } from "./progress";

export interface StepProps {
  currentStep: number;
  /** Moves towards a step; skipped steps are passed over. */
  goToStep(target: number): void;
  saveValues?(values: Partial<OnboardingValues>): void;
  savedValues: OnboardingValues;
  /** Steps 1 and 9 finish onboarding through this and show the main view. */
  onComplete?(): void;
  /** The native layer; none in an ordinary browser. */
  api?: NativeAPI;
}
