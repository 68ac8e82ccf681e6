import type { AuthState } from "../native/types";

/**
 * Whether the main window must hand over to onboarding for this account
 * state, and whether it restarts at sign-in. An offline account counts as
 * signed in and stays in the main window, even while its record still says
 * onboarding is needed: the backend could not be asked.
 */
export function onboardingRequest(auth: AuthState): { restartAtSignIn: boolean } | undefined {
  if (auth.offline === true) return undefined;
  if (auth.authenticated !== true) return { restartAtSignIn: true };
  if (auth.needsOnboarding === true) return { restartAtSignIn: false };
  return undefined;
}
