import { describe, expect, it, vi } from "vitest";
import { buildNativeAPI, platformName } from "./nativeApi";
import { fakeBridge, settle } from "../test/testBridge";

describe("nativeAPI commands", () => {
  // [method, arguments given, command sent, argument object sent]
  const cases: [string, unknown[], string, unknown][] = [
    ["getSettings", [], "get_settings", undefined],
    ["onboardingGetState", [], "onboarding_get_state", undefined],
    ["refreshAuthStateForce", [], "refresh_auth_state_force", undefined],
    ["retryRecording", [], "retry_recording", undefined],
    ["updateSettings", [{ language: "de" }], "update_settings", { settings: { language: "de" } }],
    ["deleteHistoryItem", ["17"], "delete_history_item", { itemId: "17" }],
    ["openApplication", ["Files"], "open_application", { appName: "Files" }],
    ["setShortcutCaptureActive", [true], "set_shortcut_capture_active", { active: true }],
    ["setSystemMicrophoneName", [null], "set_system_microphone_name", { name: null }],
    ["requestPasswordReset", ["a@b.c"], "request_password_reset", { email: "a@b.c" }],
    ["saveRememberMe", [{ enabled: true }], "save_remember_me", { data: { enabled: true } }],
    ["submitSupportRequest", [{ m: 1 }], "submit_support_request", { payload: { m: 1 } }],
    ["copyAndPasteText", ["hi"], "copy_and_paste_text", { text: "hi" }],
    [
      "transcribe",
      [new Uint8Array([0, 7, 255]).buffer, "audio/wav"],
      "transcribe_audio",
      { audioBytes: [0, 7, 255], mimeType: "audio/wav" },
    ],
    [
      "transcribe",
      [new Uint8Array([9, 1, 2, 3]).subarray(1, 3)],
      "transcribe_audio",
      { audioBytes: [1, 2], mimeType: undefined },
    ],
    [
      "openAssistantOverlay",
      [{ prompt: "p", answer: "a", transcription: "t" }],
      "open_assistant_overlay",
      { prompt: "p", answer: "a", transcription: "t" },
    ],
    ["testAiCleanup", ["some text", "model-x"], "test_ai_cleanup", { text: "some text", modelName: "model-x" }],
  ];

  it.each(cases)("%s sends its command", async (method, args, command, argumentObject) => {
    const { bridge } = fakeBridge();
    const api = buildNativeAPI(bridge) as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>;
    await api[method](...args);
    expect(bridge.invoke).toHaveBeenCalledTimes(1);
    expect(vi.mocked(bridge.invoke).mock.calls[0]).toEqual(
      argumentObject === undefined ? [command] : [command, argumentObject],
    );
  });

  it("has 64 command methods and no method for the two logging commands", () => {
    const api = buildNativeAPI(fakeBridge().bridge) as unknown as Record<string, unknown>;
    const commandMethods = Object.keys(api).filter(
      (name) => typeof api[name] === "function" && !/^on[A-Z]/.test(name) && name !== "removeAllListeners",
    );
    expect(commandMethods).toHaveLength(64);
    expect(api).not.toHaveProperty("logOverlayDiagnostic");
    expect(api).not.toHaveProperty("logOverlayLevelReceived");
  });

  it("answers with the command's value and rejects with its error text unchanged", async () => {
    const { bridge } = fakeBridge();
    vi.mocked(bridge.invoke).mockResolvedValueOnce(true).mockRejectedValueOnce("No item with that id");
    const api = buildNativeAPI(bridge);
    await expect(api.clearTranscriptionHistory()).resolves.toBe(true);
    await expect(api.deleteHistoryItem("x")).rejects.toBe("No item with that id");
  });

  it.each([
    ["macos", "darwin"],
    ["windows", "win32"],
    ["linux", "linux"],
  ])("reports platform %s as %s", (os, expected) => {
    expect(platformName(os)).toBe(expected);
    expect(buildNativeAPI(fakeBridge(os).bridge).platform).toBe(expected);
  });
});

describe("nativeAPI subscriptions", () => {
  it("passes only the payload to the callback, until unsubscribed", async () => {
    const { bridge, pendingListens, removers } = fakeBridge();
    const api = buildNativeAPI(bridge);
    const callback = vi.fn();
    const unsubscribe = api.onTextInserted(callback);
    expect(bridge.listen).toHaveBeenCalledWith("text-inserted", expect.any(Function), { target: "any" });
    pendingListens[0].confirm();
    await settle();
    pendingListens[0].handler({ event: "text-inserted", id: 1, payload: { text: "hello" } });
    expect(callback).toHaveBeenCalledWith({ text: "hello" });

    unsubscribe();
    expect(removers["text-inserted"][0]).toHaveBeenCalledTimes(1);
  });

  it("removes a listener confirmed after its subscription ended, and never calls back", async () => {
    const { bridge, pendingListens, removers } = fakeBridge();
    const api = buildNativeAPI(bridge);
    const callback = vi.fn();
    const unsubscribe = api.onRecordingStarted(callback);
    unsubscribe();
    pendingListens[0].handler({ event: "recording-started", id: 1, payload: null });
    pendingListens[0].confirm();
    await settle();
    expect(removers["recording-started"][0]).toHaveBeenCalledTimes(1);
    expect(callback).not.toHaveBeenCalled();
  });

  it("removeAllListeners ends every subscription of that event only", async () => {
    const { bridge, pendingListens, removers } = fakeBridge();
    const api = buildNativeAPI(bridge);
    const first = vi.fn();
    const other = vi.fn();
    api.onAuthStateChanged(first);
    api.onAuthStateChanged(vi.fn()); // still unconfirmed when removed
    api.onUpdaterStatus(other);
    pendingListens[0].confirm();
    pendingListens[2].confirm();
    await settle();

    api.removeAllListeners("auth-state-changed");
    api.removeAllListeners("no-such-event");
    pendingListens[1].confirm();
    await settle();
    pendingListens[0].handler({ event: "auth-state-changed", id: 1, payload: {} });
    pendingListens[2].handler({ event: "updater-status", id: 3, payload: { status: "checking" } });

    expect(first).not.toHaveBeenCalled();
    expect(other).toHaveBeenCalledWith({ status: "checking" });
    for (const remove of removers["auth-state-changed"]) {
      expect(remove).toHaveBeenCalledTimes(1);
    }
    expect(removers["auth-state-changed"]).toHaveLength(2);
    expect(removers["updater-status"][0]).not.toHaveBeenCalled();
  });

  it("logs a refused listen", async () => {
    const { bridge, pendingListens } = fakeBridge();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const api = buildNativeAPI(bridge);
    const unsubscribe = api.onFnKeyEvent(vi.fn());
    pendingListens[0].refuse("not allowed");
    await settle();
    expect(error).toHaveBeenCalledWith("[native] failed to listen on", "fn-key-event", "not allowed");
    expect(() => unsubscribe()).not.toThrow();
    error.mockRestore();
  });
});
