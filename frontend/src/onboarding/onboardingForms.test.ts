import { describe, expect, it } from "vitest";
import { onboardingRequest } from "../shell/onboardingRequest";
import { finishRequests } from "./finishOnboarding";
import { ILLUSTRATIONS } from "./illustrations";
import { ONBOARDING_LANGUAGES, listedLanguage } from "./languages";
import { accessibilityGranted, microphoneGranted, openCardFor, permissionIllustration } from "./permissions";
import { missingFields, signInFailure } from "./signInErrors";
import { withStarterEntries } from "./starterEntries";

describe("sign-in and sign-up failures", () => {
  const problems = JSON.stringify([
    { path: ["email"], message: "Email is taken" },
    { path: ["password"], message: "Too short" },
  ]);
  it.each([
    // mode, answer (undefined: the call threw), form text, field texts
    ["Login", { success: false, message: "Backend returned 401: wrong" }, "Invalid email or password.", {}],
    ["Login", { success: false, message: "User not found" }, "Invalid email or password.", {}],
    ["Login", undefined, "Invalid email or password.", {}],
    [
      "Login",
      { success: false, message: "Couldn't access platform secure storage: no keychain is available" },
      "Couldn't access platform secure storage: no keychain is available",
      {},
    ],
    [
      "Login",
      { success: false, message: "Platform secure storage failure: locked" },
      "Platform secure storage failure: locked",
      {},
    ],
    // The keychain text must start the message; quoted inside another it is no keychain failure.
    ["Login", { success: false, message: "Error: Platform secure storage failure: x" }, "Invalid email or password.", {}],
    ["Signup", { success: false, message: problems }, "Email is taken", { email: "Email is taken", password: "Too short" }],
    ["Signup", { success: false, message: JSON.stringify([{ path: ["email"] }]) }, "Could not sign up. Please try again.", {}],
    ["Signup", { success: false, message: "[]" }, "Could not sign up. Please try again.", {}],
    ["Signup", { success: false, message: "Email already registered" }, "Email already registered", {}],
    ["Signup", { success: false }, "Could not sign up. Please try again.", {}],
    ["Signup", undefined, "Could not sign up. Please try again.", {}],
  ] as const)("%s answered %j shows %j", (mode, answer, form, fields) => {
    expect(signInFailure(mode, answer)).toEqual({ form, fields });
  });

  it.each([
    ["Login", { email: "", password: "", termsAccepted: false }, { email: "Required", password: "Required" }],
    ["Login", { email: "a@b.c", password: "pw", termsAccepted: false }, {}],
    ["Signup", { email: "a@b.c", password: "pw", termsAccepted: false }, { terms: "Required" }],
    ["Signup", { email: "", password: "pw", termsAccepted: true }, { email: "Required" }],
  ] as const)("%s with %j marks %j", (mode, input, marks) => {
    expect(missingFields(mode, input)).toEqual(marks);
  });
});

describe("starter entries of the name step", () => {
  const entry = { from: "my email address", to: "ana@example.com" };
  it.each([
    // prompt words, dictionary, name, e-mail, words after, dictionary after (undefined: nothing saved)
    [[], [], " Ana ", " ana@example.com ", ["Ana"], [entry]],
    [["ana"], [], "Ana", "ana@example.com", ["ana"], [entry]],
    [[], [{ from: " My Email Address ", to: "old@example.com" }], "Ana", "ana@example.com", ["Ana"], [{ from: " My Email Address ", to: "old@example.com" }]],
    [["ANA "], [{ from: "MY EMAIL ADDRESS", to: "x" }], "Ana", "ana@example.com", undefined, undefined],
    [[], [], "Ana", "  ", undefined, undefined],
    [[], [], "", "ana@example.com", undefined, undefined],
  ])("words %j, dictionary %j, name %j, e-mail %j", (promptWords, dictionary, name, email, words, entries) => {
    const seeded = withStarterEntries({ promptWords, dictionary, language: "de" }, name, email);
    if (words === undefined) {
      expect(seeded).toBeUndefined();
    } else {
      expect(seeded).toEqual({ promptWords: words, dictionary: entries, language: "de" });
    }
  });
});

describe("permission step", () => {
  it.each([
    // accessibility answer, microphone status, open card, picture
    [{ granted: true }, "granted", 0, ILLUSTRATIONS.lock],
    [{ granted: true }, "denied", 2, ILLUSTRATIONS.micPrompt],
    [{ granted: true }, "missing", 2, ILLUSTRATIONS.micPrompt],
    [{ granted: true }, "unsupported", 2, ILLUSTRATIONS.micPrompt],
    [{ granted: false, message: "needs X11" }, "granted", 1, ILLUSTRATIONS.accessibilityPrompt],
    [null, "denied", 1, ILLUSTRATIONS.accessibilityPrompt],
    [{ granted: "true" }, "granted", 1, ILLUSTRATIONS.accessibilityPrompt],
  ])("accessibility %j and microphone %s open card %i", (accessibility, status, card, picture) => {
    const marks = {
      accessibility: accessibilityGranted(accessibility),
      microphone: microphoneGranted({ supported: status !== "unsupported", granted: status === "granted", status }),
    };
    expect(openCardFor(marks)).toBe(card);
    expect(permissionIllustration(marks)).toBe(picture);
  });
});

describe("finishing onboarding", () => {
  it("saves every answer and a partial settings object matching the voice", () => {
    const requests = finishRequests(
      {
        name: "Ana",
        source: "Other",
        sourceOther: "A podcast",
        useCase: ["email", "notes"],
        selectedLanguage: "auto",
        shortcutKeys: ["Ctrl", "Space"],
      },
      "linux",
    );
    expect(requests).toEqual({
      profile: {
        full_name: "Ana",
        how_you_hear: "Other",
        how_you_hear_other: "A podcast",
        what_you_do: null,
        use_it_for: '["email","notes"]',
        language: "en",
        voice_processed: "cloud",
        shortcutKeys: "Control+Space",
        completed_step: 9,
      },
      settings: {
        shortcut: "Control+Space",
        transcriptionMode: "remote",
        language: "en",
        assistantWebSearchEnabled: true,
        aiCleanup: { enabled: true },
      },
    });
  });

  it("keeps local processing local, without cleanup, and falls back to the default shortcut", () => {
    const { profile, settings } = finishRequests({ voice: "local", selectedLanguage: "yue" }, "linux");
    expect(profile).toMatchObject({ voice_processed: "local", language: "yue", shortcutKeys: "Fn", full_name: null });
    expect(settings).toEqual({
      shortcut: "Fn",
      transcriptionMode: "local",
      language: "yue",
      assistantWebSearchEnabled: true,
      aiCleanup: { enabled: false },
    });
  });

  it("offers 100 languages without automatic detection", () => {
    expect(ONBOARDING_LANGUAGES).toHaveLength(100);
    expect(new Set(ONBOARDING_LANGUAGES.map(([code]) => code)).size).toBe(100);
    expect([listedLanguage("auto"), listedLanguage(""), listedLanguage(null), listedLanguage("haw")]).toEqual([
      "en",
      "en",
      "en",
      "haw",
    ]);
  });
});

describe("main window hand-over to onboarding", () => {
  it.each([
    [{ authenticated: false, offline: false, needsOnboarding: true }, { restartAtSignIn: true }],
    [{ authenticated: true, offline: false, needsOnboarding: true }, { restartAtSignIn: false }],
    [{ authenticated: true, offline: false, needsOnboarding: false }, undefined],
    [{ authenticated: true, offline: true, needsOnboarding: true }, undefined],
    [{ authenticated: true, offline: true, needsOnboarding: false }, undefined],
  ])("%j asks %j", (auth, request) => {
    expect(onboardingRequest(auth)).toEqual(request);
  });
});
