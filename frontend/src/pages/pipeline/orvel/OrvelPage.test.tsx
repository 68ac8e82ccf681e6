import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AuthState, Settings } from "../../../native/types";
import { renderInMainWindow } from "../../../test/testMainWindow";
import { OrvelPage } from "./OrvelPage";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), success: vi.fn() }) }));

const STORED: Settings = {
  language: "en",
  aiCleanup: { enabled: true, model: "llama-3.3-70b-versatile", level: "extreme" },
  assistantTriggers: { wakePhrase: "Hey Orvel", editPhrase: "edit this", screenshotPhrase: "", openPhrase: "launch" },
  assistantWebSearchEnabled: false,
};
const ONLINE: AuthState = { authenticated: true, offline: false };

let fake: Awaited<ReturnType<typeof renderInMainWindow>>;

// The page inside the main window, whose one settings copy it reads and writes.
async function showPage(settings = STORED, auth = ONLINE) {
  fake = await renderInMainWindow(<OrvelPage />, { get_settings: settings, get_auth_state: auth }, "orvel");
}

// Every settings object written, in order.
const written = () => fake.savedSettings() as Settings[];
const triggersWritten = () => written().map((settings) => settings.assistantTriggers);

afterEach(() => {
  vi.restoreAllMocks();
});

describe("Orvel page", () => {
  it("writes each keystroke as typed and the default when a field is left blank", async () => {
    await showPage();
    const wake = screen.getByLabelText("Assistant trigger");
    fireEvent.change(wake, { target: { value: "Hey Orvel " } });
    fireEvent.change(wake, { target: { value: "  " } });
    fireEvent.blur(wake);
    const open = screen.getByLabelText("Open app trigger");
    fireEvent.blur(open);

    // The window's copy is normalised: the blank stored phrase reads as its default.
    expect(triggersWritten()).toEqual([
      { wakePhrase: "Hey Orvel ", editPhrase: "edit this", screenshotPhrase: "look at this", openPhrase: "launch" },
      { wakePhrase: "  ", editPhrase: "edit this", screenshotPhrase: "look at this", openPhrase: "launch" },
      { wakePhrase: "Hey Orvel", editPhrase: "edit this", screenshotPhrase: "look at this", openPhrase: "launch" },
    ]);
    // The whole settings object goes with every write, as the window's copy
    // holds it (an unknown level reads as "balanced").
    for (const settings of written()) expect(settings.aiCleanup).toEqual({ enabled: true, model: "llama-3.3-70b-versatile", level: "balanced" });
    expect(wake).toHaveValue("Hey Orvel");
  });

  it.each([
    ["Assistant trigger", "wakePhrase", "Hey Orvel"],
    ["Text editing trigger", "editPhrase", "edit this"],
    ["Screenshot trigger", "screenshotPhrase", "look at this"],
    ["Open app trigger", "openPhrase", "open"],
  ])("leaving %s blank writes %s back as %j", async (label, key, fallback) => {
    await showPage();
    const field = screen.getByLabelText(label);
    expect(field).toHaveAttribute("placeholder", fallback);
    fireEvent.change(field, { target: { value: "" } });
    fireEvent.blur(field);
    expect(triggersWritten().at(-1)).toMatchObject({ [key]: fallback });
  });

  it("shows the examples with blank phrases replaced by their defaults", async () => {
    await showPage();
    for (const example of [
      "Hey Orvel, what's the population of London?",
      "Hey Orvel edit this, make it warmer and shorter.",
      "Hey Orvel look at this what does this error mean?",
      "Hey Orvel launch Spotify",
    ]) {
      expect(screen.getByText(example)).toBeInTheDocument();
    }
  });

  it("shows an unknown refinement level as Balanced and writes the chosen one", async () => {
    await showPage();
    expect(screen.getByRole("button", { name: "Balanced" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByText("Fluent cleanup while preserving original wording.")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "High" }));
    expect(screen.getByText("Aggressive cleanup into a polished, sendable message.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("switch", { name: "Internet search" }));
    fireEvent.click(screen.getByRole("switch", { name: "AI Refinement" }));
    expect(screen.queryByTestId("refinement-strength")).toBeNull();

    const last = written().at(-1)!;
    expect(last.aiCleanup).toEqual({ enabled: false, model: "llama-3.3-70b-versatile", level: "high" });
    expect(last.assistantWebSearchEnabled).toBe(true);
  });

  it.each<[string, AuthState]>([
    ["offline", { authenticated: true, offline: true }],
    ["signed out", { authenticated: false, offline: false }],
  ])("shows the reconnect card instead of the settings when %s", async (_name, auth) => {
    await showPage(STORED, auth);
    expect(screen.getByTestId("orvel-offline")).toHaveTextContent(
      "Reconnect to the backend to use AI refinement, internet search, and voice commands.",
    );
    expect(screen.queryByRole("switch")).toBeNull();

    act(() => fake.deliver("auth-state-changed", ONLINE));
    expect(screen.getByRole("switch", { name: "AI Refinement" })).toBeInTheDocument();
  });

  it("keeps the typed value and tells the user when a write fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const shown = vi.mocked(toast);
    await showPage();
    vi.mocked(fake.bridge.invoke).mockRejectedValueOnce("disk full");
    const edit = screen.getByLabelText("Text editing trigger");
    fireEvent.change(edit, { target: { value: "fix this" } });
    await waitFor(() =>
      expect(shown).toHaveBeenCalledWith("Failed to save settings", { description: "Please try again." }),
    );
    expect(edit).toHaveValue("fix this");
  });
});
