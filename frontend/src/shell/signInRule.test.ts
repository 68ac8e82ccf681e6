import { expect, it } from "vitest";
import type { AuthState } from "../native/types";
import { signInRequest } from "./signInRule";

const SIGNED_OUT = { authenticated: false, offline: false, user: null, profile: null, needsOnboarding: true };

it.each<[string, AuthState | undefined, ReturnType<typeof signInRequest>]>([
  ["not known yet", undefined, undefined],
  ["signed out", SIGNED_OUT, "restart"],
  ["signed in, onboarding done", { authenticated: true, offline: false, needsOnboarding: false }, undefined],
  ["signed in, onboarding to do", { authenticated: true, offline: false, needsOnboarding: true }, "resume"],
  ["offline, onboarding done", { authenticated: true, offline: true, needsOnboarding: false }, undefined],
  // The backend cannot be asked, so an offline record's stale flag must not leave the main view.
  ["offline, record still saying onboarding", { authenticated: true, offline: true, needsOnboarding: true }, undefined],
])("%s", (_name, auth, expected) => {
  expect(signInRequest(auth)).toBe(expected);
});
