import { fireEvent, screen, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderInMainWindow } from "../../test/testMainWindow";
import { microphoneOptions } from "../audio/microphoneOptions";
import { languageChoices } from "./languageChoices";
import { SettingsPage } from "./SettingsPage";

vi.mock("sonner", () => ({ toast: vi.fn() }));

afterEach(() => vi.mocked(toast).mockClear());

const ONLINE = { authenticated: true, offline: false };
const OFFLINE = { authenticated: true, offline: true };
const INSTALLED = { downloaded: true, modelPath: "/m" };

describe("primary language select", () => {
  // [mode, engine, stored language, number of choices, first choice, shown value, disabled]
  it.each([
    ["remote", "parakeet", "auto", 101, "auto", "auto", false],
    ["remote", "canary", "ja", 101, "auto", "ja", false],
    ["remote", "parakeet", "ga", 101, "auto", "en", false], // Irish is local-only
    ["local", "canary", "auto", 25, "bg", "en", false],
    ["local", "canary", "ga", 25, "bg", "ga", false],
    ["local", "canary", "ja", 25, "bg", "en", false], // Japanese is cloud-only
    ["local", "parakeet", "de", 1, "en", "en", true],
  ])("%s mode with %s and %s", (mode, engine, language, count, first, value, disabled) => {
    const choices = languageChoices(mode, engine, language);
    expect(choices.options).toHaveLength(count);
    expect(choices.options[0].value).toBe(first);
    expect(choices).toMatchObject({ value, disabled });
  });

  it("labels the cloud list's first choice and the lone English choice", () => {
    expect(languageChoices("remote", "parakeet", "en").options[0].label).toBe("Detect automatically");
    expect(languageChoices("local", "parakeet", "en").options).toEqual([{ value: "en", label: "English" }]);
  });
});

describe("microphone options", () => {
  const list = [
    { id: "0", index: "0", name: "Built-in", isDefault: true },
    { id: "1", index: "1", name: "USB Mic", isDefault: false },
  ];
  it.each([
    [list, null, "Built-in", ["System default (Built-in)", "Built-in", "USB Mic"]],
    [list, "Headset", "Built-in", ["System default (Built-in)", "Unavailable: Headset", "Built-in", "USB Mic"]],
    [[], null, undefined, ["System default"]],
  ])("%#", (microphones, selected, defaultName, labels) => {
    expect(microphoneOptions(microphones, selected, defaultName).map((option) => option.label)).toEqual(labels);
  });
});

describe("mode cards", () => {
  // [account, model installed, card, toast title or null when saved]
  it.each([
    [ONLINE, false, "Cloud", null],
    [OFFLINE, true, "Cloud", "Cloud mode unavailable"],
    [ONLINE, true, "Local", null],
    [ONLINE, false, "Local", "Install a local model first"],
  ])("account %j, model installed %s, choosing %s", async (auth, installed, card, refusal) => {
    const { savedSettings, shownPage } = await renderInMainWindow(<SettingsPage />, {
      get_auth_state: auth,
      get_settings: { transcriptionMode: card === "Cloud" ? "remote" : "local" },
      check_parakeet_model: installed ? INSTALLED : { downloaded: false, modelPath: "/m" },
    });
    fireEvent.click(screen.getByRole("button", { name: new RegExp(`^${card}`) }));

    if (refusal === null) {
      // Saved even though it is already the current mode.
      expect(savedSettings()).toEqual([
        expect.objectContaining({ transcriptionMode: card === "Cloud" ? "remote" : "local" }),
      ]);
    } else {
      expect(savedSettings()).toEqual([]);
      expect(vi.mocked(toast).mock.calls[0][0]).toBe(refusal);
      expect(shownPage()).toBe("settings");
    }
  });

  it.each([
    [true, "More private, works offline"],
    [false, "Install a model to enable"],
  ])("the Local card with a model installed %s reads %j", async (installed, line) => {
    await renderInMainWindow(<SettingsPage />, {
      check_canary_model: installed ? INSTALLED : { downloaded: false, modelPath: "/m" },
    });
    expect(screen.getByRole("button", { name: /^Local/ })).toHaveTextContent(line);
  });
});

describe("switches", () => {
  const switchOf = (title: string) => screen.getByRole("switch", { name: title });

  it("push to talk changes both subtitles at once and is saved", async () => {
    const { savedSettings } = await renderInMainWindow(<SettingsPage />);
    expect(screen.getByText(/^Hold this key combination while speaking/)).toBeInTheDocument();
    fireEvent.click(switchOf("Push to talk"));
    expect(screen.getByText(/^Press this key combination once/)).toBeInTheDocument();
    expect(screen.getByText(/^When off, the shortcut switches/)).toBeInTheDocument();
    expect(savedSettings()).toEqual([expect.objectContaining({ pushToTalkEnabled: false })]);
  });

  it.each([
    [ONLINE, true, true, false],
    [OFFLINE, true, false, true],
    [ONLINE, false, false, false],
  ])("cloud backup with account %j and stored %s: on %s, disabled %s", async (auth, stored, on, disabled) => {
    await renderInMainWindow(<SettingsPage />, { get_auth_state: auth, get_settings: { cloudBackupEnabled: stored } });
    const backup = switchOf("Cloud backup");
    expect(backup).toHaveAttribute("aria-checked", String(on));
    expect(backup.hasAttribute("disabled")).toBe(disabled);
  });

  it("keeps the new value and shows the toast when a save fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await renderInMainWindow(<SettingsPage />, { update_settings: new Error("cannot apply launch at login") });
    fireEvent.click(switchOf("UI sounds"));
    await vi.waitFor(() =>
      expect(toast).toHaveBeenCalledWith("Failed to save settings", { description: "Please try again." }),
    );
    expect(switchOf("UI sounds")).toHaveAttribute("aria-checked", "true");
  });
});

it("opens the sound settings from the Audio section", async () => {
  const { sent } = await renderInMainWindow(<SettingsPage />);
  const audio = screen.getByRole("heading", { name: "Audio" }).closest("section")!;
  fireEvent.click(within(audio).getByRole("button", { name: "Open system sound settings" }));
  expect(sent("open_sound_input_settings")).toHaveLength(1);
});
