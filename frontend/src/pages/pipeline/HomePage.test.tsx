import { act, fireEvent, screen, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { HistoryItem } from "../../native/types";
import { renderInMainWindow } from "../../test/testMainWindow";
import { HomePage } from "./HomePage";
import { TranscriptionsPage } from "./TranscriptionsPage";

vi.mock("sonner", () => ({ toast: vi.fn() }));
// happy-dom lays nothing out: the Transcriptions list lays out entries only
// within its scrolled view's height, so give every element a window's height.
beforeAll(() => {
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(780);
});
afterEach(() => vi.mocked(toast).mockClear());

const dictation = (n: number, fields: Partial<HistoryItem> = {}): HistoryItem => ({
  id: String(n),
  text: `Dictation ${n}`,
  timestamp: Date.UTC(2026, 2, 1, 9, n),
  kind: "transcription",
  ...fields,
});
const GREETING_ONLY: HistoryItem = {
  id: "a",
  text: "Hello!\n...",
  timestamp: Date.UTC(2026, 2, 1, 10),
  kind: "assistant",
  question: "Greet the user briefly in English.",
};
const entries = () => screen.getAllByTestId("history-entry");

describe("Home page", () => {
  it("shows the microphone card for a denied status above the microphone label", async () => {
    await renderInMainWindow(<HomePage />, {
      get_microphone_status: { supported: true, granted: false, status: "denied", message: "" },
    });
    const card = await screen.findByRole("alert");
    expect(card).toHaveTextContent("Microphone permission required");
    expect(card.compareDocumentPosition(screen.getByRole("button", { name: /Fake Microphone/ }))).toBe(
      Node.DOCUMENT_POSITION_FOLLOWING,
    );
  });

  it("shows the five newest of six entries and links to all of them", async () => {
    const shell = await renderInMainWindow(<HomePage />, {
      get_transcription_history: [1, 2, 3, 4, 5, 6].map((n) => dictation(n)),
    });
    expect(entries().map((entry) => within(entry).getByText(/^Dictation/).textContent)).toEqual(
      ["Dictation 6", "Dictation 5", "Dictation 4", "Dictation 3", "Dictation 2"],
    );
    expect(screen.getByText("Recent activity")).toBeInTheDocument();
    expect(screen.getByText("TODAY")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "View all 6 transcriptions" }));
    expect(shell.shownPage()).toBe("history");
  });

  it.each([
    [[], "0 transcriptions", "System default (Fake Microphone)"],
    [[dictation(1)], "1 transcriptions", "System default (Fake Microphone)"],
  ])("with %j links %j to Transcriptions and the microphone %j to Settings", async (history, count, microphone) => {
    const shell = await renderInMainWindow(<HomePage />, { get_transcription_history: history });
    expect(screen.queryByRole("button", { name: /^View all/ })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: count }));
    expect(shell.shownPage()).toBe("history");
    fireEvent.click(screen.getByRole("button", { name: microphone }));
    expect(shell.shownPage()).toBe("settings");
  });

  it("says so when there is no history", async () => {
    await renderInMainWindow(<HomePage />);
    expect(screen.getByText("No transcriptions yet. Start recording to see your activity here.")).toBeInTheDocument();
  });

  it("lights the shortcut chips with the native key events and clears them when the window loses focus", async () => {
    const shell = await renderInMainWindow(<HomePage />, {
      get_settings: { shortcut: "Command+Alt", pushToTalkEnabled: false },
    });
    const held = () => screen.getAllByText(/^(Super|Alt)$/, { selector: "kbd" }).filter((chip) => chip.hasAttribute("data-held"));
    expect(screen.getByText(/^Press once to start dictating/)).toBeInTheDocument();
    act(() => shell.deliver("shortcut-keys-event", { type: "down" }));
    expect(held()).toHaveLength(2);
    act(() => shell.deliver("shortcut-keys-event", { type: "up" }));
    expect(held()).toHaveLength(0);
    fireEvent.keyDown(window, { key: "Super", code: "OSLeft" });
    expect(held().map((chip) => chip.textContent)).toEqual(["Super"]);
    fireEvent.blur(window);
    expect(held()).toHaveLength(0);
  });

  it("gives an assistant entry whose question is only the greeting a toggle on Home only", async () => {
    await renderInMainWindow(<HomePage />, { get_transcription_history: [GREETING_ONLY] });
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    expect(screen.queryByText(/Greet the user/)).toBeNull();
    expect(screen.getByRole("button", { name: "Less" })).toBeInTheDocument();
  });
});

describe("Transcriptions page and the entry view", () => {
  it("shows every entry newest first with the badges", async () => {
    await renderInMainWindow(<TranscriptionsPage />, {
      get_transcription_history: [dictation(1), GREETING_ONLY, dictation(2, { originalText: " Dictation 2 " })],
    });
    expect(screen.getByText("Backed up in cloud")).toBeInTheDocument();
    expect(screen.getByText("3 items")).toBeInTheDocument();
    expect(entries()).toHaveLength(3);
    expect(within(entries()[0]).getByText("Dictation 2")).toBeInTheDocument();
    // Neither the spaced original nor the greeting-only question earns a toggle here.
    expect(screen.queryByRole("button", { name: "More" })).toBeNull();
  });

  it("hides the backup badge while the account is offline, and says so when empty", async () => {
    await renderInMainWindow(<TranscriptionsPage />, { get_auth_state: { authenticated: true, offline: true } });
    expect(screen.queryByText("Backed up in cloud")).toBeNull();
    expect(screen.getByText("0 items")).toBeInTheDocument();
    expect(screen.getByText("No transcriptions yet")).toBeInTheDocument();
  });

  it("shows the original transcription and the question with the wake phrase on expansion", async () => {
    await renderInMainWindow(<TranscriptionsPage />, {
      get_settings: { assistantTriggers: { wakePhrase: "Ok Max" } },
      get_transcription_history: [
        dictation(1, { originalText: "dictation one uh" }),
        { ...GREETING_ONLY, id: "q", question: "Greet the user briefly in English. what is  this?" },
      ],
    });
    const [question, spoken] = entries();
    fireEvent.click(within(question).getByRole("button", { name: "More" }));
    expect(within(question).getByText("Ok Max what is this?")).toBeInTheDocument();
    fireEvent.click(within(spoken).getByRole("button", { name: "More" }));
    expect(within(spoken).getByText("Original transcription")).toBeInTheDocument();
    expect(within(spoken).getByText("dictation one uh")).toBeInTheDocument();
  });

  it("renders answers as Markdown without raw HTML and opens links through the opener", async () => {
    const shell = await renderInMainWindow(<TranscriptionsPage />, {
      get_transcription_history: [
        { ...GREETING_ONLY, text: "**Bold** <img src=x onerror=alert(1)> [site](https://example.com)\n…" },
      ],
    });
    expect(screen.getByText("Bold").tagName).toBe("STRONG");
    expect(document.querySelector("img")).toBeNull();
    expect(screen.queryByText("…")).toBeNull();
    const link = screen.getByRole("link", { name: "site" });
    expect(fireEvent.click(link)).toBe(false); // the default navigation is prevented
    expect(shell.sent("open_external_url")).toEqual([{ url: "https://example.com" }]);
  });

  it.each([
    [HomePage, 1_000],
    [TranscriptionsPage, 15_003],
  ])("shows a stored answer of nested block quotes as plain text (%o, the first %i characters)", async (Page, length) => {
    // Such an answer in the history kept the main window from showing at every start.
    const text = `${">".repeat(15_000)} hi`;
    await renderInMainWindow(<Page />, { get_transcription_history: [{ ...GREETING_ONLY, text }] });
    const shown = screen.getByTestId("answer-markdown");
    expect(shown).toHaveAttribute("data-rendered", "plain");
    expect(shown.textContent).toBe(text.slice(0, length));
  });

  it("lays out a very long text a part at a time, and every part is reachable", async () => {
    const text = "word ".repeat(9_000); // 45,000 characters: three parts
    const shell = await renderInMainWindow(<TranscriptionsPage />, { get_transcription_history: [dictation(1, { text })] });
    const shownLength = () => within(entries()[0]).getByText(/^word/).textContent!.length;
    expect(shownLength()).toBe(20_000);
    fireEvent.click(screen.getByRole("button", { name: "Show more" }));
    expect(shownLength()).toBe(40_000);
    fireEvent.click(screen.getByRole("button", { name: "Show more" }));
    expect(shownLength()).toBe(45_000);
    expect(screen.queryByRole("button", { name: "Show more" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Copy text" }));
    expect(shell.sent("copy_text")).toEqual([{ text }]);
  });

  it("copies a dictation and opens an assistant exchange", async () => {
    const shell = await renderInMainWindow(<TranscriptionsPage />, {
      get_transcription_history: [dictation(1), { ...GREETING_ONLY, question: "what is this?" }],
    });
    fireEvent.click(screen.getByRole("button", { name: "Copy text" }));
    await vi.waitFor(() => expect(toast).toHaveBeenCalledWith("Copied", { description: "Text copied to clipboard." }));
    expect(shell.sent("copy_text")).toEqual([{ text: "Dictation 1" }]);
    fireEvent.click(screen.getByRole("button", { name: "Open conversation" }));
    expect(shell.sent("open_assistant_overlay")).toEqual([
      { prompt: "Hey Orvel what is this?", transcription: "Hey Orvel what is this?", answer: "Hello!\n..." },
    ]);
  });

  it.each([
    [true, 1, "Item deleted"],
    [false, 2, "Failed to delete item"],
    [new Error("store locked"), 2, "Failed to delete item"],
  ])("a delete answered %j leaves %i entries and shows %j", async (answer, left, title) => {
    const shell = await renderInMainWindow(<TranscriptionsPage />, {
      get_transcription_history: [dictation(1), dictation(2)],
      delete_history_item: answer,
    });
    fireEvent.click(within(entries()[0]).getByRole("button", { name: "Delete" }));
    await vi.waitFor(() => expect(toast).toHaveBeenCalledWith(title));
    expect(entries()).toHaveLength(left);
    expect(shell.sent("delete_history_item")).toEqual([{ itemId: "2" }]);
  });
});
