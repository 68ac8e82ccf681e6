import { describe, expect, it, vi } from "vitest";
import type { NativeAPI } from "../native/nativeApi";
import type { OnboardingState } from "../native/types";
import { bootFrame } from "./boot";
import { updateToast } from "./updateToasts";
import { requestedView } from "./views";

const apiAnswering = (answer: () => Promise<OnboardingState>) =>
  ({ onboardingGetState: vi.fn(answer) }) as unknown as NativeAPI;

describe("requested view", () => {
  it.each([
    ["", "#recording", "recording"],
    ["?window=recording", "", "recording"],
    ["?window=main", "#recording", "recording"],
    ["?window=onboarding", "#main", "onboarding"],
    ["?window=main", "", "main"],
    ["", "#main", "main"],
    ["?window=other", "#elsewhere", undefined],
    ["", "", undefined],
  ])("search %j and hash %j ask for %s", (search, hash, view) => {
    expect(requestedView(search, hash)).toBe(view);
  });
});

describe("boot", () => {
  const unfinished: OnboardingState = { authenticated: true, completed: false, completed_step: 3 };

  it.each([
    // requested view, onboarding state, view shown
    [undefined, unfinished, "onboarding"],
    ["main", unfinished, "main"],
    [undefined, { authenticated: false, completed: true, completed_step: 0 }, "onboarding"],
    [undefined, { authenticated: true, completed: true, completed_step: 9 }, "main"],
  ] as const)("requested %s with state %j shows %s", async (requested, state, view) => {
    const result = await bootFrame(apiAnswering(async () => state), requested);
    expect(result.view).toBe(view);
  });

  it("starts a signed-out new user at sign-in", async () => {
    const result = await bootFrame(
      apiAnswering(async () => ({ authenticated: false, completed: false, completed_step: 0 })),
      undefined,
    );
    expect(result).toMatchObject({ view: "onboarding", step: 1 });
  });

  it("shows main without a bridge or when the state cannot be read", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await bootFrame(undefined, undefined)).toEqual({ view: "main" });
    expect(await bootFrame(apiAnswering(() => Promise.reject("store locked")), undefined)).toEqual({ view: "main" });
    expect(error).toHaveBeenCalledWith("Could not load onboarding state:", "store locked");
    error.mockRestore();
  });
});

describe("update toasts", () => {
  it.each([
    [{ status: "checking", message: "Checking for updates..." }, { title: "Checking for updates..." }],
    [
      { status: "available", message: "Talvero 2.0.0 is available.", downloadUrl: "https://x.example/d" },
      { title: "Update available", description: "Talvero 2.0.0 is available.", downloadUrl: "https://x.example/d" },
    ],
    [
      { status: "available", message: "Talvero 2.0.0 is available.", downloadUrl: "" },
      { title: "Update available", description: "Talvero 2.0.0 is available.", downloadUrl: undefined },
    ],
    [{ status: "up-to-date", message: "m" }, { title: "You're up to date", description: "m" }],
    [{ status: "error", message: "boom" }, { title: "Update check failed", description: "boom" }],
  ])("%j", (status, toast) => {
    expect(updateToast(status)).toEqual(toast);
  });
});
