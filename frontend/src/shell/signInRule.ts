import type { AuthState } from "../native/types";

/**
 * What the main window asks of the frame for an account state: "restart" the
 * onboarding view at sign-in for a signed-out user, "resume" it where it was
 * for a signed-in user who still has onboarding to do, nothing otherwise. An
 * offline state counts as signed in and keeps the main view even when its
 * record still says onboarding is needed: the backend cannot be asked.
 */
export function signInRequest(auth: AuthState | undefined): "restart" | "resume" | undefined {
  if (!auth) return undefined;
  if (auth.authenticated !== true) return "restart";
  if (auth.offline === true) return undefined;
  return auth.needsOnboarding === true ? "resume" : undefined;
}
