import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildNativeAPI } from "../native/nativeApi";
import { fakeBridge } from "../test/testBridge";
import { ShortcutRecorder } from "./ShortcutRecorder";
import { COMMIT_DELAY_MS } from "./useShortcutCapture";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

async function renderRecorder(value = "Fn") {
  const fake = fakeBridge();
  const api = buildNativeAPI(fake.bridge);
  const onChange = vi.fn();
  const view = render(<ShortcutRecorder api={api} value={value} onChange={onChange} />);
  const confirmed = fake.confirmAll();
  await vi.advanceTimersByTimeAsync(1);
  await confirmed;
  const captureFlags = () =>
    vi
      .mocked(fake.bridge.invoke)
      .mock.calls.filter(([command]) => command === "set_shortcut_capture_active")
      .map(([, args]) => (args as { active: boolean }).active);
  const startCapture = async () => {
    fireEvent.click(screen.getByRole("button", { name: "Change shortcut" }));
    const listening = fake.confirmAll();
    await vi.advanceTimersByTimeAsync(1);
    await listening;
  };
  return { fake, onChange, view, captureFlags, startCapture };
}

// One step of a key sequence: "+Name" key down, "-Name" key up, "*Name" an
// auto-repeated key down, "fn+"/"fn-" the native Fn events, "rctrl+"/"rctrl-"
// the window's Right Ctrl, a number a wait in ms.
type Step = string | number;
const KEYS: Record<string, { key: string; code: string }> = {
  Super: { key: "Super", code: "OSLeft" },
  Shift: { key: "Shift", code: "ShiftLeft" },
  Control: { key: "Control", code: "ControlLeft" },
  Alt: { key: "Alt", code: "AltLeft" },
  rctrl: { key: "Control", code: "ControlRight" },
  Enter: { key: "Enter", code: "Enter" },
  Escape: { key: "Escape", code: "Escape" },
  "1": { key: "1", code: "Digit1" },
  ArrowLeft: { key: "ArrowLeft", code: "ArrowLeft" },
};
const keyOf = (name: string) => KEYS[name] ?? { key: name.toLowerCase(), code: `Key${name}` };

async function play(steps: Step[], deliver: (event: string, payload: unknown) => void) {
  for (const step of steps) {
    if (typeof step === "number") {
      await act(() => vi.advanceTimersByTimeAsync(step));
    } else if (step === "fn+" || step === "fn-") {
      act(() => deliver("fn-key-event", { type: step === "fn+" ? "down" : "up" }));
    } else if (step.startsWith("rctrl")) {
      fireEvent[step.endsWith("+") ? "keyDown" : "keyUp"](window, KEYS.rctrl);
    } else {
      const [sign, name] = [step[0], step.slice(1)];
      if (sign === "-") fireEvent.keyUp(window, keyOf(name));
      else fireEvent.keyDown(window, { ...keyOf(name), repeat: sign === "*" });
    }
  }
}

describe("capturing a shortcut", () => {
  // [sequence, committed text or null]
  it.each<[string, Step[], string | null]>([
    ["held keys then a letter", ["+Super", "+Shift", "+K", "-K", "-Shift", "-Super", COMMIT_DELAY_MS], "Command+Shift+K"],
    ["four keys keep the first three", ["+Control", "+Alt", "+K", "+J", "-J", "-K", "-Alt", "-Control", COMMIT_DELAY_MS], "Control+Alt+K"],
    ["modifiers alone, when only they were pressed", ["+Control", "+Shift", "-Shift", "-Control", COMMIT_DELAY_MS], "Control+Shift"],
    // Never modifiers alone when a key went with them: one no shortcut can
    // hold, one past the third, or one whose press never reached the window.
    ["modifiers with a digit", ["+Control", "+Shift", "+1", "-1", "-Shift", "-Control", COMMIT_DELAY_MS], null],
    ["three modifiers and a fourth key", ["+Control", "+Alt", "+Shift", "+K", "-K", "-Shift", "-Alt", "-Control", COMMIT_DELAY_MS], null],
    ["modifiers and a release without its press", ["+Control", "+Shift", "-K", "-Shift", "-Control", COMMIT_DELAY_MS], null],
    ["a dropped attempt leaves the capture listening", ["+Control", "+1", "-1", "-Control", COMMIT_DELAY_MS, "+Alt", "-Alt", COMMIT_DELAY_MS], "Alt"],
    ["a release left over from before the attempt does not count", ["-Enter", "+Control", "-Control", COMMIT_DELAY_MS], "Control"],
    ["Fn alone from the native event", ["fn+", "fn-", COMMIT_DELAY_MS], "Fn"],
    ["Right Ctrl gives Fn only", ["rctrl+", "fn+", "fn-", "rctrl-", COMMIT_DELAY_MS], "Fn"],
    ["keys one after another within the delay combine", ["+Alt", "-Alt", 200, "+K", "-K", COMMIT_DELAY_MS], "Alt+K"],
    ["an auto-repeat does not cancel the pending commit", ["+K", "-K", 100, "*K", COMMIT_DELAY_MS - 100], "K"],
    ["digits, Enter and arrows are not captured", ["+1", "-1", "+Enter", "-Enter", "+ArrowLeft", "-ArrowLeft", 1000, "+J", "-J", COMMIT_DELAY_MS], "J"],
    ["no commit one millisecond early", ["+K", "-K", COMMIT_DELAY_MS - 1], null],
    ["Escape leaves the value", ["+K", "+Escape"], null],
  ])("%s", async (_name, steps, committed) => {
    const { fake, onChange, captureFlags, startCapture } = await renderRecorder();
    await startCapture();
    await play(steps, fake.deliver);
    expect(onChange.mock.calls).toEqual(committed === null ? [] : [[committed]]);
    const capturing = committed === null && !steps.includes("+Escape");
    expect(captureFlags()).toEqual(capturing ? [true] : [true, false]);
  });

  it("commits only at the delay after the last release, while a key down in between cancels it", async () => {
    const { fake, onChange, startCapture } = await renderRecorder();
    await startCapture();
    await play(["+K", "-K", COMMIT_DELAY_MS - 10, "+Shift", COMMIT_DELAY_MS + 10], fake.deliver);
    expect(onChange).not.toHaveBeenCalled();
    await play(["-Shift", COMMIT_DELAY_MS], fake.deliver);
    expect(onChange.mock.calls).toEqual([["K+Shift"]]);
  });

  it("shows the keys as pressed, and Accept commits them at once", async () => {
    const { fake, onChange, startCapture } = await renderRecorder();
    await startCapture();
    expect(screen.getByText("Press your shortcut...")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Listening for keys..." })).toBeInTheDocument();
    await play(["+Super", "+Alt"], fake.deliver);
    expect(screen.getByText("Super")).toBeInTheDocument();
    expect(screen.getByText("Alt")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Accept" }));
    expect(onChange.mock.calls).toEqual([["Command+Alt"]]);
  });

  it.each([
    ["Cancel (Esc)", () => fireEvent.click(screen.getByRole("button", { name: "Cancel (Esc)" }))],
    ["a click outside", () => fireEvent.mouseDown(document.body)],
  ])("%s ends the capture without a change", async (_name, end) => {
    const { onChange, captureFlags, startCapture } = await renderRecorder();
    await startCapture();
    end();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole("button", { name: "Change shortcut" })).toBeInTheDocument();
    expect(onChange).not.toHaveBeenCalled();
    expect(captureFlags()).toEqual([true, false]);
  });

  it("clears the native capture flag when it goes away mid-capture", async () => {
    const { captureFlags, startCapture, view } = await renderRecorder();
    await startCapture();
    view.unmount();
    expect(captureFlags()).toEqual([true, false]);
  });
});

it("lights the held keys' chips outside a capture, Fn from the native event", async () => {
  const { fake } = await renderRecorder("Control+Fn");
  const chip = (name: string) => screen.getByText(name, { selector: "kbd" });
  expect(screen.getByText("Right Ctrl plays Fn")).toBeInTheDocument();
  fireEvent.keyDown(window, KEYS.Control);
  act(() => fake.deliver("fn-key-event", { type: "down" }));
  expect(chip("Ctrl")).toHaveAttribute("data-held");
  expect(chip("Fn")).toHaveAttribute("data-held");
  fireEvent.keyUp(window, KEYS.Control);
  expect(chip("Ctrl")).not.toHaveAttribute("data-held");
});
