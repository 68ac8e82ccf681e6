import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { FAKE_ANSWERS } from "../../browser-tests/fakeAnswers";
import { buildNativeAPI } from "../native/nativeApi";
import { fakeBridge, settle } from "../native/testBridge";
import { useMainData, type MainData } from "./useMainData";

const LOADS: [string, keyof MainData][] = [
  ["get_settings", "settings"],
  ["get_auth_state", "authState"],
  ["get_recording_state", "isRecording"],
  ["get_transcription_history", "history"],
  ["get_available_microphones", "microphones"],
  ["check_parakeet_model", "parakeetStatus"],
  ["check_canary_model", "canaryStatus"],
];

afterEach(() => {
  vi.restoreAllMocks();
});

// The view shows with whatever loaded: one failing command loses only its own part.
it.each(LOADS)("a failing %s still loads everything else", async (failing) => {
  const error = vi.spyOn(console, "error").mockImplementation(() => {});
  const { bridge } = fakeBridge();
  vi.mocked(bridge.invoke).mockImplementation(async (command) => {
    if (command === failing) throw "boom";
    return FAKE_ANSWERS[command as keyof typeof FAKE_ANSWERS];
  });

  const api = buildNativeAPI(bridge);
  const { result } = renderHook(() => useMainData(api));
  await waitFor(() => expect(result.current.loaded).toBe(true));

  for (const [command, key] of LOADS) {
    const expected = command === failing ? undefined : FAKE_ANSWERS[command as keyof typeof FAKE_ANSWERS];
    expect(result.current[key], key).toEqual(expected);
  }
  expect(error).toHaveBeenCalledWith("Failed to load settings:", "boom");
});

it("asks for the model states only once the other loads have answered", async () => {
  const { bridge } = fakeBridge();
  let answerHistory: (history: unknown) => void = () => {};
  vi.mocked(bridge.invoke).mockImplementation((command) =>
    command === "get_transcription_history" ? new Promise((resolve) => (answerHistory = resolve)) : Promise.resolve(null),
  );
  const asked = () => vi.mocked(bridge.invoke).mock.calls.map(([command]) => command);

  const api = buildNativeAPI(bridge);
  const { result } = renderHook(() => useMainData(api));
  await waitFor(() => expect(asked()).toContain("get_available_microphones"));
  await settle();
  expect(asked()).not.toContain("check_parakeet_model");
  expect(result.current.loaded).toBe(false);

  answerHistory([]);
  await waitFor(() => expect(result.current.loaded).toBe(true));
  expect(asked().slice(-2).sort()).toEqual(["check_canary_model", "check_parakeet_model"]);
});

it("reloads the history on request", async () => {
  const { bridge } = fakeBridge();
  let history: unknown[] = [];
  vi.mocked(bridge.invoke).mockImplementation(async (command) => (command === "get_transcription_history" ? history : null));
  const api = buildNativeAPI(bridge);
  const { result } = renderHook(() => useMainData(api));
  await waitFor(() => expect(result.current.loaded).toBe(true));

  history = [{ id: "1", kind: "assistant", text: "answer" }];
  result.current.reloadHistory();
  await waitFor(() => expect(result.current.history).toEqual(history));
});
