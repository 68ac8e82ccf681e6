import { act, renderHook, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FAKE_ANSWERS } from "../../browser-tests/fakeAnswers";
import { settle } from "../test/testBridge";
import { defaultSettings, normalizePageSettings } from "./pageSettings";
import { scriptedShell } from "../test/testMainWindow";
import { useMainData, type MainData } from "./useMainData";

vi.mock("sonner", () => ({ toast: vi.fn() }));

type Answers = Record<string, unknown>;
const answer = (command: string) => (FAKE_ANSWERS as Answers)[command];

// [command, what the window keeps of it, what it keeps when the command fails]
const LOADS: [string, (data: MainData) => unknown, unknown, unknown][] = [
  ["get_settings", (d) => d.settings, normalizePageSettings(answer("get_settings"), "linux"), defaultSettings("linux")],
  ["get_auth_state", (d) => d.authState, answer("get_auth_state"), undefined],
  ["get_recording_state", (d) => d.isRecording, answer("get_recording_state"), undefined],
  ["get_transcription_history", (d) => d.history, answer("get_transcription_history"), []],
  ["get_available_microphones", (d) => d.microphones, answer("get_available_microphones"), []],
  ["check_parakeet_model", (d) => d.models.parakeet, { state: "unknown" }, { state: "unknown" }],
  ["check_canary_model", (d) => d.models.canary, { state: "ready" }, { state: "unknown" }],
];

// The fake shell with the Canary model installed.
const shell = (script: Answers = {}) =>
  scriptedShell({ check_canary_model: { downloaded: true, modelPath: "/m/canary" }, ...script });

async function mounted(script?: Answers) {
  const s = shell(script);
  const view = renderHook(() => useMainData(s.api));
  await waitFor(() => expect(view.result.current.loaded).toBe(true));
  await s.confirmAll();
  return { ...s, result: view.result };
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.mocked(toast).mockClear();
});

describe("loading", () => {
  // The view shows with whatever loaded: one failing command loses only its own part.
  it.each(LOADS)("a failing %s still loads everything else", async (failing) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = await mounted({ [failing]: new Error("boom") });

    for (const [command, read, loaded, empty] of LOADS) {
      expect(read(result.current), command).toEqual(command === failing ? empty : loaded);
    }
    expect(error).toHaveBeenCalledWith("Failed to load settings:", "boom");
  });

  it("shows the defaults before the settings have loaded", () => {
    const { api } = shell({ get_settings: () => new Promise(() => {}) });
    const { result } = renderHook(() => useMainData(api));
    expect(result.current.settings).toEqual(defaultSettings("linux"));
  });

  it("asks for the model states only once the other loads have answered", async () => {
    let answerHistory: (history: unknown) => void = () => {};
    const { api, bridge } = shell({
      get_transcription_history: () => new Promise((resolve) => (answerHistory = resolve)),
    });
    const asked = () => vi.mocked(bridge.invoke).mock.calls.map(([command]) => command);

    const { result } = renderHook(() => useMainData(api));
    await waitFor(() => expect(asked()).toContain("get_available_microphones"));
    await settle();
    expect(asked()).not.toContain("check_parakeet_model");
    expect(result.current.loaded).toBe(false);

    answerHistory([]);
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(asked().slice(-2).sort()).toEqual(["check_canary_model", "check_parakeet_model"]);
  });
});

describe("saving one setting", () => {
  it("sends the whole copy without the history, and quick changes build on each other", async () => {
    const { result, savedSettings } = await mounted({
      get_settings: { language: "de", transcriptionHistory: [{ id: "1", text: "x" }], custom: 7 },
    });
    await act(async () => {
      void result.current.saveSetting("uiSoundsEnabled", true);
      void result.current.saveSetting("language", "fr");
    });

    const [first, second] = savedSettings();
    expect(first).toMatchObject({ uiSoundsEnabled: true, language: "de", custom: 7 });
    expect(second).toMatchObject({ uiSoundsEnabled: true, language: "fr", custom: 7 });
    expect(second).not.toHaveProperty("transcriptionHistory");
    expect(result.current.settings).toMatchObject({ uiSoundsEnabled: true, language: "fr" });
  });

  it("keeps the new value and shows a toast when the save fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = await mounted({ update_settings: new Error("Failed to apply launch at login") });
    let saved = true;
    await act(async () => {
      saved = await result.current.saveSetting("launchAtStartup", false);
    });
    expect(saved).toBe(false);
    expect(result.current.settings.launchAtStartup).toBe(false);
    expect(toast).toHaveBeenCalledWith("Failed to save settings", { description: "Please try again." });
  });

  it("takes the normalised answer as the copy after a microphone choice", async () => {
    const { result, sent } = await mounted({
      update_settings: { selectedMicrophone: "USB Mic", language: "xx", pushToTalkEnabled: "no" },
    });
    await act(() => result.current.selectMicrophone("USB Mic"));

    expect(sent("update_settings")[0]).toMatchObject({ settings: { selectedMicrophone: "USB Mic" } });
    expect(result.current.settings).toMatchObject({ selectedMicrophone: "USB Mic", language: "en", pushToTalkEnabled: true });
    expect(sent("get_available_microphones")).toHaveLength(2);
  });

  it("shows its own toast when a microphone choice fails, keeping the choice", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = await mounted({ update_settings: new Error("busy") });
    await act(() => result.current.selectMicrophone("USB Mic"));
    expect(result.current.settings.selectedMicrophone).toBe("USB Mic");
    expect(toast).toHaveBeenCalledWith("Failed to save microphone selection", { description: "Please try again." });
  });

  it("replaces the copy with a reset's settings, normalised", async () => {
    const { result } = await mounted({ get_settings: { language: "de", promptWords: ["a"] } });
    act(() => result.current.replaceSettings({ promptWords: [] }));
    expect(result.current.settings).toEqual(defaultSettings("linux"));
  });
});

describe("keeping in step", () => {
  it("reads the settings again when the account state changes", async () => {
    const { result, deliver, bridge, sent } = await mounted();
    vi.mocked(bridge.invoke).mockImplementation(async (command) =>
      command === "get_settings" ? { language: "ga" } : null,
    );
    act(() => deliver("auth-state-changed", { authenticated: true, offline: true }));
    await waitFor(() => expect(result.current.settings.language).toBe("ga"));
    expect(result.current.authState).toEqual({ authenticated: true, offline: true });
    await waitFor(() => expect(sent("get_available_microphones")).toHaveLength(2));
  });

  // The assistant's answers reload it through the assistant reactions.
  it.each(["transcription-completed"])(
    "reloads the history on %s",
    async (event) => {
      const item = { id: "1", text: "hello", timestamp: 1 };
      const { result, deliver, bridge } = await mounted();
      vi.mocked(bridge.invoke).mockImplementation(async (command) =>
        command === "get_transcription_history" ? [item] : null,
      );
      act(() => deliver(event, "hello"));
      await waitFor(() => expect(result.current.history).toEqual([item]));
      act(() => result.current.removeHistoryItem("1"));
      expect(result.current.history).toEqual([]);
    },
  );

  it("stores each model's download progress whatever page is shown", async () => {
    const { result, deliver } = await mounted();
    const progress = { percent: 40, downloaded: 4, total: 10, stage: "downloading" };
    act(() => deliver("canary:download-progress", progress));
    expect(result.current.models.canary).toEqual({ state: "ready", progress });
    expect(result.current.models.parakeet).toEqual({ state: "unknown" });
  });
});

it("reloads the history on request", async () => {
  const { result, bridge } = await mounted();
  const history = [{ id: "1", kind: "assistant", text: "answer" }];
  vi.mocked(bridge.invoke).mockImplementation(async (command) =>
    command === "get_transcription_history" ? history : null,
  );
  await act(() => result.current.reloadHistory());
  expect(result.current.history).toEqual(history);
});

describe("refreshing the account state", () => {
  beforeEach(() => vi.useFakeTimers({ shouldAdvanceTime: true }));
  afterEach(() => vi.useRealTimers());

  const pass = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
  // The window gains focus and its 150 ms delay passes.
  const focus = async () => {
    window.dispatchEvent(new Event("focus"));
    await pass(150);
  };
  const never = () => new Promise(() => {});

  it("refreshes on load only when signed in, without holding the first data back", async () => {
    const signedIn = await mounted({ refresh_auth_state: never });
    expect(signedIn.sent("refresh_auth_state")).toHaveLength(1);

    const signedOut = await mounted({ get_auth_state: { authenticated: false } });
    expect(signedOut.sent("refresh_auth_state")).toHaveLength(0);
  });

  it("refreshes on focus at most once a minute; the refresh on load does not count", async () => {
    const { sent } = await mounted();
    const refreshes = () => sent("refresh_auth_state").length;
    expect(refreshes()).toBe(1);

    await focus();
    expect(refreshes()).toBe(2);
    await pass(30_000);
    await focus();
    expect(refreshes()).toBe(2);
    await pass(31_000);
    await focus();
    expect(refreshes()).toBe(3);
  });

  // A forced refresh never runs beside another refresh, and one that fell due
  // meanwhile is not put off for another 30 minutes.
  it("runs a forced refresh that falls due during a focus refresh once that one answers", async () => {
    let answer: (state: unknown) => void = () => {};
    const { sent } = await mounted({ refresh_auth_state: () => new Promise((resolve) => (answer = resolve)) });
    answer({ authenticated: true }); // the load's refresh, outside the running mark
    await pass(29 * 60_000 + 59_000);
    await focus();
    await pass(1_000);
    expect(sent("refresh_auth_state_force")).toHaveLength(0);

    answer({ authenticated: true });
    await pass(0);
    expect(sent("refresh_auth_state_force")).toHaveLength(1);
    // The cadence counts from when it fell due.
    await pass(29 * 60_000);
    expect(sent("refresh_auth_state_force")).toHaveLength(1);
    await pass(60_000);
    expect(sent("refresh_auth_state_force")).toHaveLength(2);
  });

  // A hidden window must not wake the page: no timer waits while it is hidden,
  // and a forced refresh that fell due meanwhile runs once it shows again.
  it("holds no timer while hidden and catches the forced refresh up on return", async () => {
    let visibility: DocumentVisibilityState = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    const turn = async (state: DocumentVisibilityState) => {
      visibility = state;
      document.dispatchEvent(new Event("visibilitychange"));
      await pass(0);
    };
    const { sent } = await mounted();

    await pass(10 * 60_000);
    await turn("hidden");
    expect(vi.getTimerCount()).toBe(0);
    await pass(60 * 60_000);
    expect(sent("refresh_auth_state_force")).toHaveLength(0);

    await turn("visible");
    expect(sent("refresh_auth_state_force")).toHaveLength(1);
    await pass(29 * 60_000);
    expect(sent("refresh_auth_state_force")).toHaveLength(1);
    await pass(60_000);
    expect(sent("refresh_auth_state_force")).toHaveLength(2);

    // Hidden and shown again before it is due: the cadence is unchanged.
    await pass(10 * 60_000);
    await turn("hidden");
    await turn("visible");
    await pass(20 * 60_000);
    expect(sent("refresh_auth_state_force")).toHaveLength(3);
  });

  // The window comes back (shown, then focused) after a forced refresh fell due
  // while it was hidden, with or without a refresh still waiting for its answer.
  it.each([
    ["no refresh running", false],
    ["a focus refresh still waiting for its answer", true],
  ])("runs one due forced refresh when the page shows again, with %s", async (_, waiting) => {
    let visibility: DocumentVisibilityState = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    const answers: ((state: unknown) => void)[] = [];
    const { sent } = await mounted({
      refresh_auth_state: () => new Promise((resolve) => answers.push(resolve)),
    });
    answers.shift()?.({ authenticated: true }); // the load's refresh, outside the running mark
    const forcedRefreshes = () => sent("refresh_auth_state_force").length;

    await pass(10 * 60_000);
    if (waiting) await focus();
    const plainBefore = sent("refresh_auth_state").length;
    visibility = "hidden";
    document.dispatchEvent(new Event("visibilitychange"));
    await pass(45 * 60_000);

    visibility = "visible";
    document.dispatchEvent(new Event("visibilitychange"));
    await focus();
    expect(forcedRefreshes()).toBe(waiting ? 0 : 1);
    answers.shift()?.({ authenticated: true });
    await pass(0);
    expect(forcedRefreshes()).toBe(1);
    // The forced refresh took the plain one's place; the focus after it is throttled.
    expect(sent("refresh_auth_state")).toHaveLength(plainBefore);

    await pass(29 * 60_000);
    expect(forcedRefreshes()).toBe(1);
    await pass(60_000);
    expect(forcedRefreshes()).toBe(2);
  });

  it("counts the forced refresh's start for the focus throttle and keeps its answer", async () => {
    const forced = { authenticated: true, offline: false, needsOnboarding: false, user: { email: "new@example.com" } };
    const { sent, result } = await mounted({ refresh_auth_state_force: forced });
    await pass(30 * 60_000);
    expect(sent("refresh_auth_state_force")).toHaveLength(1);
    expect(result.current.authState).toEqual(forced);

    await focus();
    expect(sent("refresh_auth_state")).toHaveLength(1);
    await pass(60_000);
    await focus();
    expect(sent("refresh_auth_state")).toHaveLength(2);
  });
});
