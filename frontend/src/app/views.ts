import type { OnboardingState } from "../native/types";

export type View = "recording" | "onboarding" | "main";

const REQUESTABLE: View[] = ["recording", "onboarding", "main"];

// The view asked for by the page address: the `window` query parameter or the
// hash. Each value is looked for in both places before the next is tried.
export function requestedView(search: string, hash: string): View | undefined {
  const fromQuery = new URLSearchParams(search).get("window");
  const fromHash = hash.startsWith("#") ? hash.slice(1) : hash;
  return REQUESTABLE.find((view) => fromQuery === view || fromHash === view);
}

export function viewAfterBoot(requested: View | undefined, state: OnboardingState | undefined): View {
  if (requested) {
    return requested;
  }
  if (state && (!state.authenticated || state.completed !== true)) {
    return "onboarding";
  }
  return "main";
}
