import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DISPLAY_MAX_CHARS } from "../components/clipText";
import { installFakeBridge, removeFakeBridge, settle } from "../test/testBridge";
import { OverlayPage } from "./OverlayPage";

let fake: ReturnType<typeof installFakeBridge>;

beforeEach(() => {
  fake = installFakeBridge("recording_overlay");
});

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

async function mountListening() {
  const view = render(<OverlayPage />);
  await act(async () => {
    for (const listen of fake.pendingListens) listen.confirm();
    await settle();
  });
  return view;
}

function send(event: string, payload: unknown) {
  act(() => {
    for (const listen of fake.pendingListens.filter((l) => l.event === event)) {
      listen.handler({ event, id: 1, payload });
    }
  });
}

const bars = () => screen.getAllByTestId("level-bar");

describe("overlay page", () => {
  it("listens on its own window only", async () => {
    await mountListening();
    const calls = vi.mocked(fake.bridge.listen).mock.calls;
    expect(calls.map((c) => c[0]).sort()).toEqual(
      [
        "assistant-answer",
        "assistant-footer-state",
        "hide-overlay",
        "mic-level",
        "overlay-error",
        "overlay-message",
        "show-overlay",
      ],
    );
    for (const call of calls) expect(call[2]).toEqual({ target: "recording_overlay" });
  });

  it.each([
    ["show-overlay", "", "state-pill", undefined],
    ["show-overlay", "transcribing", "state-pill", "Transcribing"],
    ["show-overlay", "processing", "state-pill", "Thinking"],
    ["overlay-error", { message: "   " }, "error-pill", "Try again"],
    ["overlay-error", { message: " No audio " }, "error-pill", "No audio"],
    ["overlay-message", { message: " Opening Files " }, "message-pill", "Opening Files"],
  ])("%s %j draws the %s", async (event, payload, pill, text) => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    await mountListening();
    send(event, payload);
    const drawn = screen.getByTestId(pill);
    expect(drawn).toHaveClass("opacity-100");
    if (text) expect(drawn).toHaveTextContent(text);
    else expect(bars()).toHaveLength(9);
  });

  it.each([
    ["overlay-error", "error-pill"],
    ["overlay-message", "message-pill"],
  ])("%s with a 10 MB message draws the %s with its start only", async (event, pill) => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    await mountListening();
    send(event, { message: `Backend returned 500 Internal Server Error: ${"x".repeat(10_000_000)}` });
    const drawn = screen.getByTestId(pill).textContent ?? "";
    expect(drawn.length).toBeLessThanOrEqual(DISPLAY_MAX_CHARS);
    expect(drawn).toMatch(/^Backend returned 500 Internal Server Error: x+…$/);
  });

  it("moves the bars with mic-level and fades out on hide with the bars at zero", async () => {
    await mountListening();
    send("show-overlay", "recording");
    send("mic-level", [1, 1, 1, 1, 1, 1, 1, 1, 1]);
    expect(parseFloat(bars()[0].style.height)).toBeCloseTo(4 + Math.pow(0.58, 0.7) * 16, 5);

    send("hide-overlay", null);
    const pill = screen.getByTestId("state-pill");
    expect(pill).toHaveClass("opacity-0");
    expect(pill).toHaveAttribute("data-state", "recording");
    for (const bar of bars()) {
      expect(bar.style.height).toBe("4px");
      expect(bar.style.opacity).toBe("0.22");
    }
  });

  it("cancels through toggle_recording and logs a failure", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.mocked(fake.bridge.invoke).mockRejectedValueOnce("Still processing previous recording. Please wait...");
    await mountListening();
    await act(async () => {
      screen.getByRole("button", { name: "Cancel recording" }).click();
      await settle();
    });
    expect(fake.bridge.invoke).toHaveBeenCalledWith("toggle_recording");
    expect(logged).toHaveBeenCalledWith(
      "Failed to cancel recording:",
      "Still processing previous recording. Please wait...",
    );
  });

  it("removes listeners whose registration ends after the unmount", async () => {
    const view = render(<OverlayPage />);
    view.unmount();
    await act(async () => {
      for (const listen of fake.pendingListens) listen.confirm();
      await settle();
    });
    const removers = Object.values(fake.removers).flat();
    expect(removers).toHaveLength(7);
    for (const remove of removers) expect(remove).toHaveBeenCalledTimes(1);
  });
});

describe("answer card", () => {
  const card = () => screen.getByTestId("answer-card");
  const speaker = () => card().querySelector("header span")?.textContent;
  const body = () => screen.getByTestId("answer-body").textContent;
  const press = async (name: string) => {
    await act(async () => {
      fireEvent.pointerDown(screen.getByRole("button", { name }));
      await settle();
    });
  };
  const key = (name: string) =>
    act(async () => {
      fireEvent.keyDown(window, { key: name });
      await settle();
    });
  const invoked = () => vi.mocked(fake.bridge.invoke).mock.calls;

  async function showTwoExchanges() {
    await mountListening();
    const first = { prompt: "p1", answer: "first answer", transcription: "first question", resetHistory: false };
    // The native side re-sends each answer; the thread keeps one copy.
    for (let i = 0; i < 3; i++) send("assistant-answer", first);
    send("assistant-footer-state", null);
    send("show-overlay", "recording");
    send("assistant-answer", first);
    send("assistant-answer", { prompt: "p2", answer: "second answer", transcription: "second question", resetHistory: false });
  }

  it("steps back through the thread with the arrow buttons and keys, disabled at its ends", async () => {
    await showTwoExchanges();
    expect([speaker(), body()]).toEqual(["ORVEL", "second answer"]);
    expect(screen.getByRole("button", { name: "Next message" })).toBeDisabled();

    const seen = [];
    for (let i = 0; i < 3; i++) {
      await press("Previous message");
      seen.push([speaker(), body()]);
    }
    expect(seen).toEqual([
      ["YOU", "second question"],
      ["ORVEL", "first answer"],
      ["YOU", "first question"],
    ]);
    expect(screen.getByRole("button", { name: "Previous message" })).toBeDisabled();
    await press("Previous message");
    expect(body()).toBe("first question");

    await key("ArrowRight");
    await key("ArrowRight");
    expect(body()).toBe("second question");
    await key("ArrowLeft");
    expect(body()).toBe("first answer");
  });

  it("copies the shown entry and closes with the button or Escape, all on pointer-down", async () => {
    await showTwoExchanges();
    for (const name of ["Copy answer", "Close answer", "Previous message", "Next message"]) {
      expect(screen.getByRole("button", { name })).toHaveAttribute("tabindex", "-1");
    }
    fireEvent.click(screen.getByRole("button", { name: "Copy answer" }));
    expect(invoked()).toEqual([]);

    await press("Previous message");
    await press("Copy answer");
    expect(invoked()).toEqual([["copy_assistant_answer", { text: "second question" }]]);

    await press("Close answer");
    expect(card()).toHaveClass("opacity-0");
    expect(invoked().at(-1)).toEqual(["close_assistant_overlay"]);

    // A closed card takes no more keys; a new card does, and Escape closes it.
    await key("Escape");
    expect(invoked().filter(([command]) => command === "close_assistant_overlay")).toHaveLength(1);
    send("hide-overlay", null);
    send("assistant-answer", { prompt: "p3", answer: "third", transcription: null, resetHistory: false });
    expect(screen.getByRole("button", { name: "Previous message" })).not.toBeDisabled();
    await key("Escape");
    expect(card()).toHaveClass("opacity-0");
    expect(invoked().filter(([command]) => command === "close_assistant_overlay")).toHaveLength(2);
  });

  it("shows a blank answer as the card without copying it", async () => {
    await mountListening();
    send("assistant-answer", { prompt: "p", answer: "  ", transcription: null, resetHistory: false });
    expect(card()).toHaveClass("opacity-100");
    expect(body()).toBe("");
    await press("Copy answer");
    expect(invoked()).toEqual([]);
  });

  it("does not close on Escape while a pill is shown", async () => {
    await mountListening();
    send("show-overlay", "recording");
    await key("Escape");
    expect(invoked()).toEqual([]);
  });

  it("draws the footer state as the pill, whose cancel toggles the recording", async () => {
    await showTwoExchanges();
    expect(screen.getByTestId("footer-space")).toBeInTheDocument();
    send("assistant-footer-state", "processing");
    expect(screen.getByTestId("state-pill")).toHaveTextContent("Thinking");
    await act(async () => {
      screen.getByRole("button", { name: "Cancel recording" }).click();
      await settle();
    });
    expect(invoked()).toEqual([["toggle_recording"]]);
    send("assistant-footer-state", "idle");
    expect(screen.queryByTestId("state-pill")).toBeNull();
  });

  it("renders Markdown tables and opens links through the opener, never raw HTML", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await mountListening();
    const answer = [
      "| City | People |",
      "| --- | --- |",
      "| Lyon | ~~1~~ 2 |",
      "",
      "See [the source](https://example.com/data) or <b>bold</b><img src=x onerror=alert(1)>.",
      "",
      "[bad](javascript:alert(1))",
    ].join("\n");
    send("assistant-answer", { prompt: "p", answer, transcription: "q", resetHistory: false });

    const markdown = screen.getByTestId("answer-markdown");
    expect(markdown.querySelectorAll("table td")).toHaveLength(2);
    expect(markdown.querySelector("del")).toHaveTextContent("1");
    expect(markdown.querySelector("b, img, script")).toBeNull();

    const link = screen.getByRole("link", { name: "the source" });
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    await act(async () => {
      link.dispatchEvent(click);
      await settle();
    });
    expect(click.defaultPrevented).toBe(true);
    expect(invoked()).toEqual([["plugin:opener|open_url", { url: "https://example.com/data" }]]);

    const bad = screen.getByText("bad");
    const badClick = new MouseEvent("click", { bubbles: true, cancelable: true });
    await act(async () => {
      bad.dispatchEvent(badClick);
      await settle();
    });
    expect(badClick.defaultPrevented).toBe(true);
    expect(invoked()).toHaveLength(1);
  });
});
