import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import type { StepProps } from "./stepProps";

// Each step is its own script, loaded the first time it is shown.
export const STEP_MODULES: Record<number, LazyExoticComponent<ComponentType<StepProps>>> = {
  1: lazy(() => import("./steps/SignUp")),
  2: lazy(() => import("./steps/NameStep")),
  3: lazy(() => import("./steps/ReferralSource")),
  4: lazy(() => import("./steps/UseCaseSelection")),
  5: lazy(() => import("./steps/LanguageSelection")),
  6: lazy(() => import("./steps/VoiceProcessing")),
  7: lazy(() => import("./steps/PermissionsSetup")),
  8: lazy(() => import("./steps/ShortcutSetup")),
  9: lazy(() => import("./steps/OnboardingComplete")),
};
