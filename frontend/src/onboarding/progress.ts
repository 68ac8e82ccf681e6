import type { Json, OnboardingState, UserProfile } from "../native/types";
import { LAST_STEP, nextOnboardingStep } from "./nextOnboardingStep";

// What the onboarding steps have collected so far, shared between the steps.
export interface OnboardingValues {
  formType?: "Login" | "Signup";
  hasSignedInBefore?: boolean;
  email?: string | null;
  name?: string | null;
  source?: string | null;
  sourceOther?: string | null;
  role?: string | null;
  useCase?: Json;
  selectedLanguage?: string | null;
  voice?: Json;
  shortcutKeys?: Json;
  accessibilityAccess?: boolean;
  microphoneAccess?: boolean;
}

export function startStep(state: OnboardingState): number {
  const completed = typeof state.completed_step === "number" ? state.completed_step : 0;
  if (state.authenticated) {
    return Math.min(LAST_STEP, Math.max(2, nextOnboardingStep(completed + 1, completed)));
  }
  if (completed > 0) {
    return Math.min(LAST_STEP, nextOnboardingStep(completed + 1, completed));
  }
  return 1;
}

// A list may arrive as text holding a JSON list; anything else is kept as is.
function listOrAsIs(value: Json): Json {
  if (typeof value !== "string") {
    return value;
  }
  try {
    const parsed: unknown = JSON.parse(value);
    return Array.isArray(parsed) ? (parsed as Json) : value;
  } catch {
    return value;
  }
}

// A value the record lacks (null or absent) leaves the one held unchanged.
const given = <T,>(value: T | null | undefined): value is T => value !== undefined && value !== null;

/** The onboarding answers a profile holds. */
export function profileValues(profile: UserProfile | null | undefined): OnboardingValues {
  const values: OnboardingValues = {};
  if (!profile) {
    return values;
  }
  if (given(profile.full_name)) values.name = profile.full_name;
  if (given(profile.how_you_hear)) values.source = profile.how_you_hear;
  if (given(profile.how_you_hear_other)) values.sourceOther = profile.how_you_hear_other;
  if (given(profile.what_you_do)) values.role = profile.what_you_do;
  if (given(profile.use_it_for)) values.useCase = listOrAsIs(profile.use_it_for);
  if (given(profile.language)) values.selectedLanguage = profile.language;
  if (given(profile.voice_processed)) values.voice = profile.voice_processed;
  if (given(profile.shortcutKeys)) values.shortcutKeys = listOrAsIs(profile.shortcutKeys);
  return values;
}

export function savedValuesFrom(state: OnboardingState): OnboardingValues {
  const values: OnboardingValues = {};
  if (given(state.hasSignedInBefore)) values.hasSignedInBefore = state.hasSignedInBefore;
  if (given(state.email)) values.email = state.email;
  return { ...values, ...profileValues(state.profile) };
}
