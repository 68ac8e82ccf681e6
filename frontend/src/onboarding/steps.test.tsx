import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { NativeAPI } from "../native/nativeApi";
import { TERMS_URL } from "./links";
import type { OnboardingValues } from "./progress";
import type { StepProps } from "./stepProps";
import NameStep from "./steps/NameStep";
import OnboardingComplete from "./steps/OnboardingComplete";
import PermissionsSetup from "./steps/PermissionsSetup";
import ShortcutSetup from "./steps/ShortcutSetup";
import SignUp from "./steps/SignUp";

// A native layer answering the given commands; the rest answer null.
function fakeApi(answers: Record<string, unknown> = {}) {
  const calls: string[] = [];
  const api = new Proxy({ platform: "linux" } as Record<string, unknown>, {
    get(target, method: string) {
      if (method in target) return target[method];
      // Event subscriptions answer their unsubscribe function at once.
      if (/^on[A-Z]/.test(method)) {
        target[method] = vi.fn(() => () => {});
        return target[method];
      }
      const fn = vi.fn(async () => {
        calls.push(method);
        const answer = answers[method];
        if (answer instanceof Error) throw answer;
        return typeof answer === "function" ? (answer as () => unknown)() : (answer ?? null);
      });
      target[method] = fn;
      return fn;
    },
  });
  return { api: api as unknown as NativeAPI, calls, fn: (method: string) => api[method] as ReturnType<typeof vi.fn> };
}

function renderStep(Step: (props: StepProps) => React.ReactNode, api: NativeAPI, step: number, savedValues: OnboardingValues = {}) {
  const props = { goToStep: vi.fn(), saveValues: vi.fn(), onComplete: vi.fn() };
  render(<Step api={api} currentStep={step} savedValues={savedValues} {...props} />);
  return props;
}

const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

describe("sign-in step", () => {
  it("fills remembered credentials, signs in to a finished account and opens the main view", async () => {
    const { api, calls, fn } = fakeApi({
      loadRememberMe: { enabled: true, email: "ana@example.com", password: "s3cret" },
      login: { success: true, authState: { authenticated: true, needsOnboarding: false, profile: { full_name: "Ana" } } },
    });
    const props = renderStep(SignUp, api, 1, { hasSignedInBefore: false });
    await screen.findByDisplayValue("ana@example.com");
    expect(screen.getByLabelText("Password")).toHaveValue("s3cret");
    expect(screen.getByRole("checkbox", { name: "Remember Me" })).toBeChecked();

    click("Login");
    await waitFor(() => expect(props.onComplete).toHaveBeenCalled());
    expect(fn("login")).toHaveBeenCalledWith({ email: "ana@example.com", password: "s3cret" });
    expect(fn("saveRememberMe")).toHaveBeenCalledWith({ enabled: true, email: "ana@example.com", password: "s3cret" });
    expect(calls).toEqual(["loadRememberMe", "login", "saveRememberMe", "onboardingComplete"]);
    expect(props.saveValues).toHaveBeenCalledWith({ formType: "Login", email: "ana@example.com", name: "Ana" });
    expect(props.goToStep).not.toHaveBeenCalled();
  });

  it("resumes an unfinished account after its saved step and forgets the password when not remembered", async () => {
    const { api, fn } = fakeApi({
      login: { success: true, authState: { needsOnboarding: true, profile: { completed_step: 3, language: null } } },
    });
    const props = renderStep(SignUp, api, 1, { hasSignedInBefore: true, selectedLanguage: "de" });
    fireEvent.change(screen.getByLabelText("Email"), { target: { value: " ana @example.com " } });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    click("Login");
    await waitFor(() => expect(props.goToStep).toHaveBeenCalledWith(4));
    expect(fn("login")).toHaveBeenCalledWith({ email: "ana@example.com", password: "pw" });
    expect(fn("saveRememberMe")).toHaveBeenCalledWith({ enabled: false });
    expect(props.saveValues).toHaveBeenCalledWith({ formType: "Login", email: "ana@example.com" });
    expect(fn("onboardingComplete")).not.toHaveBeenCalled();
  });

  it("marks missing sign-up fields, sends nothing, and opens the terms in the browser", async () => {
    const { api, fn } = fakeApi();
    renderStep(SignUp, api, 1);
    click("Sign up");
    expect(await screen.findAllByText("Required")).toHaveLength(3);
    expect(fn("signup")).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText("Email"), { target: { value: "a@b.c" } });
    expect(screen.getAllByText("Required")).toHaveLength(2);
    click("Terms of Service");
    expect(fn("openExternalUrl")).toHaveBeenCalledWith(TERMS_URL);
    expect(TERMS_URL.startsWith("https://")).toBe(true);
  });

  it("shows the keychain's own failure in place of the wrong-password text", async () => {
    const failure = "Couldn't access platform secure storage: no keychain is available";
    const { api } = fakeApi({ login: { success: false, message: failure } });
    renderStep(SignUp, api, 1, { hasSignedInBefore: true });
    fireEvent.change(screen.getByLabelText("Email"), { target: { value: "a@b.c" } });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    click("Login");
    expect(await screen.findByRole("alert")).toHaveTextContent(failure);
  });
});

describe("name step", () => {
  it("saves the name, seeds the starter entries once, and moves on even when the save fails", async () => {
    const { api, fn } = fakeApi({
      updateUser: new Error("offline"),
      getSettings: { promptWords: [], dictionary: [{ from: "My email address", to: "old@example.com" }] },
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const props = renderStep(NameStep, api, 2, { email: "ana@example.com" });
    expect(screen.getByRole("button", { name: "Continue" })).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "  Ana " } });
    click("Continue");
    await waitFor(() => expect(props.goToStep).toHaveBeenCalledWith(3));
    expect(fn("updateUser")).toHaveBeenCalledWith({ full_name: "Ana", completed_step: 2 });
    expect(fn("updateSettings")).toHaveBeenCalledWith({
      promptWords: ["Ana"],
      dictionary: [{ from: "My email address", to: "old@example.com" }],
    });
    expect(props.saveValues).toHaveBeenCalledWith({ name: "Ana" });
    error.mockRestore();
  });
});

describe("shortcut step", () => {
  // [stored profile value, shown and saved shortcut]
  it.each([
    [undefined, "Fn"],
    [["Ctrl", "Space"], "Control+Space"],
    [42, "Fn"],
  ])("starts from %j and saves %s with step 8", async (stored, saved) => {
    const { api, fn } = fakeApi();
    const props = renderStep(ShortcutSetup, api, 8, stored === undefined ? {} : { shortcutKeys: stored });
    click("Continue");
    await waitFor(() => expect(props.goToStep).toHaveBeenCalledWith(9));
    expect(fn("updateUser")).toHaveBeenCalledWith({ shortcutKeys: saved, completed_step: 8 });
    expect(props.saveValues).toHaveBeenCalledWith({ shortcutKeys: saved });
  });
});

describe("permission step", () => {
  it("holds Continue until both are granted, opens microphone settings, and rechecks on focus", async () => {
    let microphone = "denied";
    const { api, fn } = fakeApi({
      getAccessibilityStatus: { supported: true, granted: true, status: "granted", message: "" },
      getMicrophoneStatus: () => ({ supported: true, granted: microphone === "granted", status: microphone, message: "" }),
    });
    const props = renderStep(PermissionsSetup, api, 7);
    await screen.findByRole("button", { name: "Granted" });
    expect(screen.getByRole("img", { name: "Illustration" }).getAttribute("src")).toContain("mic-prompt");

    click("Continue");
    expect(await screen.findByRole("alert")).toHaveTextContent("Please grant all required permissions to continue.");
    expect(fn("updateUser")).not.toHaveBeenCalled();
    click("Allow");
    await waitFor(() => expect(fn("openMicrophoneSettings")).toHaveBeenCalled());

    microphone = "granted";
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
    });
    await waitFor(() => expect(screen.getAllByRole("button", { name: "Granted" })).toHaveLength(2));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByRole("img", { name: "Illustration" }).getAttribute("src")).toContain("lock");
    expect(props.saveValues).toHaveBeenCalledWith({ accessibilityAccess: true, microphoneAccess: true });
    click("Continue");
    await waitFor(() => expect(props.goToStep).toHaveBeenCalledWith(8));
    expect(fn("updateUser")).toHaveBeenCalledWith({ completed_step: 7 });
  });

  it("asks for text insertion and shows why it cannot be had", async () => {
    const denied = { supported: true, granted: false, status: "denied", message: "Talvero needs an X11 session." };
    const { api, fn } = fakeApi({ getAccessibilityStatus: denied, getMicrophoneStatus: { status: "granted" } });
    renderStep(PermissionsSetup, api, 7);
    expect(await screen.findByText("Talvero needs an X11 session.")).toBeInTheDocument();
    expect(screen.getByRole("img", { name: "Illustration" }).getAttribute("src")).toContain("accessibility-prompt");
    fireEvent.click(screen.getAllByRole("button", { name: "Allow" })[0]);
    await waitFor(() => expect(fn("requestAccessibilityPermission")).toHaveBeenCalled());
  });
});

describe("finish step", () => {
  it("saves the profile, then the settings, then completes onboarding", async () => {
    const { api, calls, fn } = fakeApi();
    const props = renderStep(OnboardingComplete, api, 9, { name: "Ana", voice: "local" });
    click("Start using Talvero");
    await waitFor(() => expect(props.onComplete).toHaveBeenCalled());
    expect(calls).toEqual(["updateUser", "updateSettings", "onboardingComplete"]);
    expect(fn("updateSettings").mock.calls[0][0]).toMatchObject({ transcriptionMode: "local", aiCleanup: { enabled: false } });
  });
});
