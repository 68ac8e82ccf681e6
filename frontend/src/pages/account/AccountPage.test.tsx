import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useMainState } from "../../shell/MainState";
import { renderInMainWindow } from "../../test/testMainWindow";
import { AccountPage } from "./AccountPage";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: vi.fn() }) }));

afterEach(() => {
  vi.mocked(toast).mockClear();
  vi.mocked(toast.error).mockClear();
  vi.restoreAllMocks();
});

const SIGNED_OUT = { authenticated: false, offline: false, user: null, profile: null, needsOnboarding: true };
const HISTORY = [{ id: "1", text: "hello", timestamp: 1 }];

// What the window holds besides the page: the account, the history and a setting.
function Probe() {
  const { authState, history, settings } = useMainState();
  return (
    <output data-testid="probe">
      {JSON.stringify({ authenticated: authState?.authenticated, history: history.length, language: settings.language })}
    </output>
  );
}
const probe = () => JSON.parse(screen.getByTestId("probe").textContent ?? "{}");

// The account state as answered first at load, then signed out.
const signedInOnce = () => {
  let asked = 0;
  return () => (asked++ === 0 ? { authenticated: true, user: { email: "ana@example.com" } } : SIGNED_OUT);
};

const renderAccount = (script?: Record<string, unknown>) =>
  renderInMainWindow(
    <>
      <AccountPage />
      <Probe />
    </>,
    { get_transcription_history: HISTORY, ...script },
    "account",
  );

describe("profile", () => {
  it("shows the signed-in address, or asks for sign-in when signed out", async () => {
    await renderAccount();
    expect(screen.getByText("ana@example.com")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Sign in" })).toBeNull();
    screen.getByRole("button", { name: "Log out" });

    const { requestSignIn } = await renderAccount({ get_auth_state: SIGNED_OUT });
    expect(screen.getAllByText("Not signed in")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
    expect(requestSignIn).toHaveBeenCalledTimes(1);
  });

  // [logout answer, whether the state is asked for afterwards]
  it.each([
    [{ success: true, authState: SIGNED_OUT }, 1],
    [{ success: true }, 2],
  ])("log out with %j takes the new state and shows Home", async (answer, authAsks) => {
    const { shownPage, sent } = await renderAccount({
      logout: answer,
      get_auth_state: signedInOnce(),
    });
    fireEvent.click(screen.getByRole("button", { name: "Log out" }));
    await waitFor(() => expect(shownPage()).toBe("home"));
    expect(probe().authenticated).toBe(false);
    expect(sent("get_auth_state")).toHaveLength(authAsks);
    expect(toast).toHaveBeenCalledWith("Signed out");
  });

  it("keeps the page and tells why when log out fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { shownPage } = await renderAccount({ logout: new Error("keyring locked") });
    fireEvent.click(screen.getByRole("button", { name: "Log out" }));
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith("Sign out failed", { description: "keyring locked" }),
    );
    expect(shownPage()).toBe("account");
  });
});

describe("reset", () => {
  const openDialog = () => {
    fireEvent.click(screen.getByRole("button", { name: "Reset App" }));
    return screen.getByRole("dialog");
  };
  const type = (dialog: HTMLElement, text: string) =>
    fireEvent.change(within(dialog).getByPlaceholderText("Type reset app to confirm"), { target: { value: text } });
  const confirmButton = (dialog: HTMLElement) => within(dialog).getByRole("button", { name: "Reset App" });

  it("arms the button only for the phrase, and Cancel clears the field", async () => {
    await renderAccount();
    let dialog = openDialog();
    expect(within(dialog).getByPlaceholderText("Type reset app to confirm")).toHaveFocus();
    type(dialog, "reset app ");
    expect(confirmButton(dialog)).toBeDisabled();
    type(dialog, "Reset App");
    expect(confirmButton(dialog)).toBeEnabled();

    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    dialog = openDialog();
    expect(within(dialog).getByPlaceholderText("Type reset app to confirm")).toHaveValue("");
  });

  // [reset answer, whether the state is asked for afterwards]
  it.each([
    [{ success: true, authState: SIGNED_OUT, settings: { language: "de", pushToTalkEnabled: "x" } }, 1],
    [{ success: true, settings: { language: "de" } }, 2],
  ])("on success with %j takes the answer, empties the history and shows Home", async (answer, authAsks) => {
    const { shownPage, sent } = await renderAccount({
      reset_app_to_fresh_start: answer,
      get_auth_state: signedInOnce(),
    });
    expect(probe()).toEqual({ authenticated: true, history: 1, language: "en" });
    const dialog = openDialog();
    type(dialog, "RESET APP");
    fireEvent.click(confirmButton(dialog));

    await waitFor(() => expect(shownPage()).toBe("home"));
    expect(probe()).toEqual({ authenticated: false, history: 0, language: "de" });
    expect(sent("get_auth_state")).toHaveLength(authAsks);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(toast).toHaveBeenCalledWith("App reset", { description: "Local auth, settings, and history were cleared." });
  });

  // [reset answer or failure, toast description]
  it.each([
    [{ success: false, error: "Failed to write store: disk full" }, "Failed to write store: disk full"],
    [{ success: false }, "Please try again."],
    [new Error("bridge gone"), "bridge gone"],
  ])("on failure %j keeps everything and closes the confirmation", async (answer, description) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { shownPage } = await renderAccount({ reset_app_to_fresh_start: answer });
    const dialog = openDialog();
    type(dialog, "reset app");
    fireEvent.click(confirmButton(dialog));

    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Failed to reset app", { description }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(shownPage()).toBe("account");
    expect(probe()).toEqual({ authenticated: true, history: 1, language: "en" });
  });
});
