import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetNativeAPIForTests } from "../native/getNativeAPI";
import { fakeBridge, settle } from "../native/testBridge";
import { OverlayPage } from "./OverlayPage";

let fake: ReturnType<typeof fakeBridge>;

beforeEach(() => {
  fake = fakeBridge();
  fake.bridge.windowLabel = "recording_overlay";
  window.__TLV__ = fake.bridge;
  resetNativeAPIForTests();
});

afterEach(() => {
  delete window.__TLV__;
  resetNativeAPIForTests();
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
      ["hide-overlay", "mic-level", "overlay-error", "overlay-message", "show-overlay"],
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
    expect(removers).toHaveLength(5);
    for (const remove of removers) expect(remove).toHaveBeenCalledTimes(1);
  });
});
