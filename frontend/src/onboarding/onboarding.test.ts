import { describe, expect, it } from "vitest";
import { nextOnboardingStep } from "./nextOnboardingStep";
import { savedValuesFrom, startStep } from "./progress";

describe("nextOnboardingStep", () => {
  it.each([
    // target, current, shown
    [5, 3, 5],
    [4, 3, 5],
    [4, 5, 3],
    [6, 5, 7],
    [6, 7, 5],
    [0, 1, 1],
    [12, 9, 9],
    [9, 8, 9],
  ])("moving to %i from %i shows %i", (target, current, shown) => {
    expect(nextOnboardingStep(target, current)).toBe(shown);
  });
});

describe("onboarding start step", () => {
  it.each([
    // authenticated, completed_step, start
    [true, 3, 5],
    [true, 5, 7],
    [true, 8, 9],
    [true, 9, 9],
    [true, 0, 2],
    [true, undefined, 2],
    [false, 0, 1],
    [false, 2, 3],
    [false, 3, 5],
  ])("authenticated %s with completed step %s starts at %i", (authenticated, completed, start) => {
    expect(startStep({ authenticated, completed_step: completed })).toBe(start);
  });

  it("takes the saved values from the state, reading JSON lists held as text", () => {
    const values = savedValuesFrom({
      hasSignedInBefore: true,
      email: "ana@example.com",
      profile: {
        full_name: "Ana",
        how_you_hear: "friend",
        use_it_for: '["email","notes"]',
        shortcutKeys: "Fn",
        language: "de",
      },
    });
    expect(values).toEqual({
      hasSignedInBefore: true,
      email: "ana@example.com",
      name: "Ana",
      source: "friend",
      useCase: ["email", "notes"],
      shortcutKeys: "Fn",
      selectedLanguage: "de",
    });
  });
});
