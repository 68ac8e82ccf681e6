export const FIRST_STEP = 1;
export const LAST_STEP = 9;

// Steps 4 and 6 exist as modules but are never shown.
const SKIPPED_STEPS = new Set([4, 6]);

const clamp = (step: number) => Math.min(LAST_STEP, Math.max(FIRST_STEP, step));
const inRange = (step: number) => step >= FIRST_STEP && step <= LAST_STEP;

// The step actually shown when moving from `current` towards `target`.
export function nextOnboardingStep(target: number, current: number): number {
  const wanted = clamp(target);
  if (!SKIPPED_STEPS.has(wanted)) {
    return wanted;
  }
  const direction = wanted > current ? 1 : -1;
  for (let step = wanted + direction; inRange(step); step += direction) {
    if (!SKIPPED_STEPS.has(step)) {
      return step;
    }
  }
  for (let step = wanted - direction; inRange(step); step -= direction) {
    if (!SKIPPED_STEPS.has(step)) {
      return step;
    }
  }
  return clamp(wanted);
}
