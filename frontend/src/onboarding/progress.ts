import type { Json, OnboardingState } from "../native/types";
import { LAST_STEP, nextOnboardingStep } from "./nextOnboardingStep";

// What the onboarding steps have collected so far, shared between the steps.
export interface OnboardingValues {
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

export function savedValuesFrom(state: OnboardingState): OnboardingValues {
  const values: OnboardingValues = {};
  if (state.hasSignedInBefore !== undefined) values.hasSignedInBefore = state.hasSignedInBefore;
  if (state.email !== undefined) values.email = state.email;
  const profile = state.profile;
  if (!profile) {
    return values;
  }
  if (profile.full_name !== undefined) values.name = profile.full_name;
  if (profile.how_you_hear !== undefined) values.source = profile.how_you_hear;
  if (profile.how_you_hear_other !== undefined) values.sourceOther = profile.how_you_hear_other;
  if (profile.what_you_do !== undefined) values.role = profile.what_you_do;
  if (profile.use_it_for !== undefined) values.useCase = listOrAsIs(profile.use_it_for);
  if (profile.language !== undefined) values.selectedLanguage = profile.language;
  if (profile.voice_processed !== undefined) values.voice = profile.voice_processed;
  if (profile.shortcutKeys !== undefined) values.shortcutKeys = listOrAsIs(profile.shortcutKeys);
  return values;
}
