import type { NativeAPI } from "../native/nativeApi";
import type { OnboardingState } from "../native/types";
import { savedValuesFrom, startStep, type OnboardingValues } from "../onboarding/progress";
import { viewAfterBoot, type View } from "./views";

export interface BootResult {
  view: View;
  step?: number;
  savedValues?: OnboardingValues;
}

// Decides what a page that is not the overlay shows first. It asks the
// onboarding state, which also gives the step to resume at and the values
// the user has already given.
export async function bootFrame(api: NativeAPI | undefined, requested: View | undefined): Promise<BootResult> {
  let state: OnboardingState | undefined;
  if (api) {
    try {
      state = await api.onboardingGetState();
    } catch (error) {
      console.error("Could not load onboarding state:", error);
    }
  }
  try {
    const view = viewAfterBoot(requested, state);
    if (!state) {
      return { view };
    }
    return { view, step: startStep(state), savedValues: savedValuesFrom(state) };
  } catch (error) {
    console.error("Error determining window type:", error);
    return { view: "main" };
  }
}
