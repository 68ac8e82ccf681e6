import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderInMainWindow } from "../../test/testMainWindow";
import { DictionaryPage } from "./DictionaryPage";

vi.mock("sonner", () => ({ toast: vi.fn() }));

afterEach(() => vi.mocked(toast).mockClear());

const dialog = () => screen.queryByRole("dialog");
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

async function openDictionary(stored: { dictionary?: unknown; promptWords?: unknown } = {}) {
  const window = await renderInMainWindow(<DictionaryPage />, { get_settings: { ...stored } });
  click("Add word");
  await waitFor(() => expect(dialog()).not.toBeNull());
  return window;
}

async function toListenTab() {
  // Radix tabs switch on a primary-button mouse down.
  fireEvent.mouseDown(screen.getByRole("tab", { name: "Listen for word" }), { button: 0 });
  await screen.findByLabelText("Word or phrase");
}

const addIn = () => within(dialog()!).getByRole("button", { name: "Add word" });

describe("words to listen for", () => {
  // 497 stored characters: the new word and its ", " make 500 or 501.
  const stored = ["a".repeat(497)];
  it.each([
    ["b", true],
    ["bb", false],
    ["  b  ", true], // trimmed before it is measured
  ])("adding %j to 497 characters is accepted: %s", async (word, accepted) => {
    const { savedSettings } = await openDictionary({ promptWords: stored });
    await toListenTab();
    expect(screen.getByText("497 / 500 characters used")).toBeInTheDocument();
    type("Word or phrase", word);
    expect(screen.getByText("497 / 500 characters used")).toBeInTheDocument(); // the typed word is not counted
    fireEvent.click(addIn());

    if (accepted) {
      expect(savedSettings()).toEqual([expect.objectContaining({ promptWords: [...stored, word.trim()] })]);
      await waitFor(() => expect(dialog()).toBeNull());
    } else {
      expect(savedSettings()).toEqual([]);
      expect(toast).toHaveBeenCalledWith("Prompt word limit reached", {
        description: "Adding this word would exceed the 500 character limit.",
      });
      expect(dialog()).not.toBeNull();
    }
  });

  it("refuses a blank word and keeps the dialog open", async () => {
    const { savedSettings } = await openDictionary();
    await toListenTab();
    type("Word or phrase", "   ");
    fireEvent.click(addIn());
    expect(toast).toHaveBeenCalledWith("Word is required", {
      description: "Enter a word or phrase for Whisper to listen for.",
    });
    expect(savedSettings()).toEqual([]);
    expect(dialog()).not.toBeNull();
  });
});

describe("replacements", () => {
  it.each([
    ["  my email ", " ana@example.com  ", { from: "my email", to: "ana@example.com" }],
    ["my email", "   ", undefined],
    ["", "ana@example.com", undefined],
  ])("%j as %j saves %j", async (from, to, entry) => {
    const { savedSettings } = await openDictionary({ dictionary: [{ from: "teh", to: "the" }] });
    expect(screen.getByLabelText("When you say")).toHaveFocus();
    type("When you say", from);
    type("Insert instead", to);
    click("Save word");

    if (entry) {
      expect(savedSettings()).toEqual([expect.objectContaining({ dictionary: [{ from: "teh", to: "the" }, entry] })]);
      await waitFor(() => expect(dialog()).toBeNull());
    } else {
      expect(toast).toHaveBeenCalledWith("Both fields are needed", {
        description: "Add the mispelling and the correct spelling.",
      });
      expect(savedSettings()).toEqual([]);
      expect(dialog()).not.toBeNull();
    }
  });
});

describe("the add dialog", () => {
  it("is neither closed nor submitted by any key", async () => {
    const { savedSettings } = await openDictionary();
    type("When you say", "my email");
    type("Insert instead", "ana@example.com");
    for (const key of ["Escape", "Enter"]) {
      act(() => {
        fireEvent.keyDown(screen.getByLabelText("Insert instead"), { key });
        fireEvent.keyDown(document.activeElement ?? document.body, { key });
      });
    }
    expect(dialog()).not.toBeNull();
    expect(savedSettings()).toEqual([]);
  });

  it.each(["Cancel", "Close"])("closes on %s without saving and opens empty on the first tab", async (button) => {
    const { savedSettings } = await openDictionary();
    await toListenTab();
    type("Word or phrase", "Vite");
    click(button);
    await waitFor(() => expect(dialog()).toBeNull());
    expect(savedSettings()).toEqual([]);

    click("Add word");
    await waitFor(() => expect(dialog()).not.toBeNull());
    expect(screen.getByRole("tab", { name: "Replace word" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByLabelText("When you say")).toHaveValue("");
  });
});

describe("the list", () => {
  // The rows themselves are drawn where they are seen (browser-tests/storePages).
  it("shows the empty text while both lists are empty", async () => {
    await renderInMainWindow(<DictionaryPage />, { get_settings: {} });
    expect(screen.getByText("No words added yet. Add words to fix mistakes or improve recognition.")).toBeInTheDocument();
  });

  it.each([
    [{ authenticated: true, offline: false }, true, true],
    [{ authenticated: true, offline: true }, true, false],
    [{ authenticated: true, offline: false }, false, false],
  ])("with account %j and backup %s shows the cloud badge: %s", async (auth, backup, shown) => {
    await renderInMainWindow(<DictionaryPage />, {
      get_auth_state: auth,
      get_settings: { cloudBackupEnabled: backup },
    });
    expect(screen.queryByText("Backed up in cloud") !== null).toBe(shown);
  });
});
