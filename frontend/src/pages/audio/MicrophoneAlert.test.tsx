import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ERROR_TOAST_ID } from "../../components/errorToast";
import { DISPLAY_MAX_CHARS } from "../../components/clipText";
import { renderInMainWindow } from "../../test/testMainWindow";
import { MicrophoneAlert } from "./MicrophoneAlert";
import { alertForStatus, onProcessingError, onRecordingError, onTranscriptionEmpty } from "./microphoneAlertRules";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: vi.fn() }) }));

afterEach(() => {
  vi.mocked(toast.error).mockClear();
  vi.restoreAllMocks();
});

const INPUT_FROM = (name: string) =>
  `Talvero could not record audio from "${name}". Check your desktop's privacy and sound settings, then try again.`;

describe("alert rules", () => {
  it.each([
    [undefined, "", undefined],
    ["granted", "", undefined],
    ["missing", "", "missing"],
    ["denied", "", "permission"],
    ["busy", "", "unavailable"],
  ])("status %s gives the %s card", (status, message, kind) => {
    expect(alertForStatus(status, message)?.kind).toBe(kind);
  });

  it("takes the status's own message over the default text", () => {
    expect(alertForStatus("denied", "Allow it in the privacy settings.")).toEqual({
      title: "Microphone permission required",
      message: "Allow it in the privacy settings.",
      kind: "permission",
    });
  });

  // [recording error, change]: the first matching rule wins.
  it.each([
    ["No input device found", { alert: { title: "No microphone detected", message: "No input device found", kind: "missing" } }],
    [
      "Microphone access denied by the sound server",
      { alert: { title: "Microphone permission required", message: "Microphone access denied by the sound server", kind: "permission" } },
    ],
    [
      "Failed to build microphone input stream: device busy",
      { alert: { title: "Microphone input unavailable", message: INPUT_FROM("USB Mic"), kind: "input" } },
    ],
    ["No audio captured from the microphone", { alert: null, errorToast: "No audio captured from the microphone" }],
    ["Recording gave only silence", { alert: null, errorToast: "Recording gave only silence" }],
    ["Sign in to use Talvero.", { errorToast: "Sign in to use Talvero." }],
    ["", {}],
  ])("recording error %j", (text, change) => {
    expect(onRecordingError(text, "USB Mic")).toEqual(change);
  });

  // [payload, change]
  it.each([
    [{ reason: "recording-too-short", message: "Recording too short" }, { alert: null }],
    [
      { reason: "no-audio-captured", microphoneName: "Headset" },
      { alert: { title: "Microphone input unavailable", message: INPUT_FROM("Headset"), kind: "input" } },
    ],
    [
      { reason: "no-audio-captured", message: "No audio captured from microphone." },
      { alert: { title: "Microphone input unavailable", message: INPUT_FROM("USB Mic"), kind: "input" } },
    ],
    [{ reason: "no-speech-detected" }, { alert: null, errorToast: "No speech detected. Please try again." }],
    [{ reason: "no-speech-detected", message: "Nothing heard" }, { alert: null, errorToast: "Nothing heard" }],
  ])("transcription-empty %j", (payload, change) => {
    expect(onTranscriptionEmpty(payload, "USB Mic")).toEqual(change);
  });

  it.each([
    ["Failed to open input stream", { alert: { title: "Microphone input unavailable", message: INPUT_FROM("USB Mic"), kind: "input" } }],
    ["Cloud transcription failed (timeout)", { errorToast: "Cloud transcription failed (timeout)" }],
    ["", { errorToast: "Processing failed" }],
  ])("processing error %j", (text, change) => {
    expect(onProcessingError(text, "USB Mic")).toEqual(change);
  });

  it("names no microphone when none is known", () => {
    expect(onProcessingError("input stream closed").alert?.message).toBe(
      "Talvero could not record microphone audio. Check your desktop's privacy and sound settings, then try again.",
    );
  });
});

describe("alert card", () => {
  const MISSING = { supported: true, granted: false, status: "missing", message: "No microphone is available." };

  it("shows the status's card on opening and follows the recording events", async () => {
    const { deliver } = await renderInMainWindow(<MicrophoneAlert />, { get_microphone_status: MISSING });
    await screen.findByText("No microphone detected");
    expect(screen.getByText("No microphone is available.")).toBeInTheDocument();

    act(() => deliver("recording-started", null));
    expect(screen.queryByRole("alert")).toBeNull();
    // The current microphone is the listed default, since none is selected.
    act(() => deliver("recording-error", "Failed to build microphone input stream: busy"));
    expect(screen.getByRole("alert")).toHaveTextContent(INPUT_FROM("Fake Microphone"));
    act(() => deliver("transcription-empty", { reason: "recording-too-short" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(toast.error).not.toHaveBeenCalled();
    act(() => deliver("processing-error", "Cloud transcription failed"));
    expect(toast.error).toHaveBeenCalledWith("Error", { id: ERROR_TOAST_ID, description: "Cloud transcription failed" });
  });

  it("follows the sound system's changes without a focus, keeping a failed recording's card", async () => {
    let status: unknown = MISSING;
    const { deliver, sent } = await renderInMainWindow(<MicrophoneAlert />, { get_microphone_status: () => status });
    await screen.findByText("No microphone detected");
    const listed = sent("get_available_microphones").length;

    status = { supported: true, granted: true, status: "granted", message: "" };
    act(() => deliver("microphones-changed", null));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    // The main window's microphone list is asked for again too.
    await waitFor(() => expect(sent("get_available_microphones").length).toBeGreaterThan(listed));

    act(() => deliver("recording-error", "Failed to build microphone input stream: busy"));
    act(() => deliver("microphones-changed", null));
    await waitFor(() => expect(sent("get_microphone_status")).toHaveLength(3));
    expect(screen.getByRole("alert")).toHaveTextContent(INPUT_FROM("Fake Microphone"));
  });

  it("shows the start of a huge processing error in its toast", async () => {
    const { deliver } = await renderInMainWindow(<MicrophoneAlert />, { get_microphone_status: MISSING });
    await screen.findByText("No microphone detected");
    const error = `Backend returned 502 Bad Gateway: <html>${"<p>gateway</p>".repeat(1_000_000)}</html>`;
    act(() => deliver("processing-error", error));
    const description = vi.mocked(toast.error).mock.lastCall?.[1]?.description;
    expect(typeof description === "string" && description.length).toBeLessThanOrEqual(DISPLAY_MAX_CHARS);
    expect(description).toMatch(/^Backend returned 502 Bad Gateway: <html><p>gateway.*…$/);
  });

  it("shows no card for an unsupported status", async () => {
    const { sent } = await renderInMainWindow(<MicrophoneAlert />, {
      get_microphone_status: { ...MISSING, supported: false },
    });
    await waitFor(() => expect(sent("get_microphone_status")).toHaveLength(1));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("retries from the card and tells when the retry is refused", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { sent } = await renderInMainWindow(<MicrophoneAlert />, {
      get_microphone_status: MISSING,
      retry_recording: new Error("No input device found"),
    });
    fireEvent.click(await screen.findByRole("button", { name: "Retry Recording" }));
    expect(screen.queryByRole("alert")).toBeNull();
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith("Recording failed", { description: "Please check your microphone settings" }),
    );
    expect(sent("retry_recording")).toHaveLength(1);
  });
});
