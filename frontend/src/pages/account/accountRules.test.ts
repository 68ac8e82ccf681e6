import { describe, expect, it } from "vitest";
import { feedbackPayload, isResetConfirmed } from "./accountRules";

describe("reset confirmation phrase", () => {
  it.each([
    ["reset app", true],
    ["RESET APP", true],
    ["Reset App", true],
    ["reset  app", false],
    ["reset app ", false],
    [" reset app", false],
    ["reset", false],
    ["", false],
  ])("%j is accepted: %s", (typed, accepted) => {
    expect(isResetConfirmed(typed)).toBe(accepted);
  });
});

describe("feedback payload", () => {
  const WITH_ADDRESS = { authenticated: true, user: { email: "ana@example.com" } };
  const WITHOUT_ADDRESS = { authenticated: true, user: {} };
  it.each([
    [true, WITH_ADDRESS, "ana@example.com"],
    [false, WITH_ADDRESS, null],
    [true, WITHOUT_ADDRESS, null],
    [true, undefined, null],
  ])("follow-up %s sends email %s", (followUp, auth, email) => {
    expect(feedbackPayload(4, "  more keys \n", followUp, auth)).toEqual({ rating: 4, message: "more keys", email });
  });
});
