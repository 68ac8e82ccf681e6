// The Home page's microphone alert: which card a permission status or an
// error text calls for, and what each recording event does to the card.

export type MicrophoneAlertKind = "missing" | "permission" | "unavailable" | "input";

export interface MicrophoneAlert {
  title: string;
  message: string;
  kind: MicrophoneAlertKind;
}

const STATUS_ALERTS: Record<string, MicrophoneAlert> = {
  missing: {
    title: "No microphone detected",
    message:
      "Your desktop is not reporting a usable microphone. Connect or select a microphone in your desktop's sound settings, then try again.",
    kind: "missing",
  },
  denied: {
    title: "Microphone permission required",
    message:
      "Talvero needs Microphone permission to record dictation. Allow microphone access in your desktop's privacy settings, then quit and reopen the app.",
    kind: "permission",
  },
};

const UNAVAILABLE: MicrophoneAlert = {
  title: "Microphone unavailable",
  message: "The selected microphone is not available right now. Check your desktop's sound settings, then try again.",
  kind: "unavailable",
};

const CHECK_SETTINGS = "Check your desktop's privacy and sound settings, then try again.";

/** The card for a permission status; the status's own message, when it has one, replaces the default text. */
export function alertForStatus(status: string | undefined, message?: string | null): MicrophoneAlert | undefined {
  if (status === undefined || status === "granted") return undefined;
  const alert = STATUS_ALERTS[status] ?? UNAVAILABLE;
  return message ? { ...alert, message } : alert;
}

/**
 * The card once the sound system has changed and reports `status`: a card
 * that came from a status (or none) follows it; a card about a recording
 * that failed stays until the next recording.
 */
export function alertAfterStatusChange(
  current: MicrophoneAlert | undefined,
  status: string | undefined,
  message?: string | null,
): MicrophoneAlert | undefined {
  if (current?.kind === "input") return current;
  return alertForStatus(status, message);
}

const containsAny = (text: string, words: string[]) => words.some((word) => text.includes(word));

/** The card for an error text, naming the microphone where it could not record; none for other errors. */
export function alertForError(text: string, microphoneName?: string): MicrophoneAlert | undefined {
  const lower = text.toLowerCase();
  if (containsAny(lower, ["permission", "denied", "not authorized"])) return alertForStatus("denied", text);
  if (containsAny(lower, ["no input device", "no microphone"])) return alertForStatus("missing", text);
  if (containsAny(lower, ["microphone", "input stream", "audio captured"])) {
    const message = microphoneName
      ? `Talvero could not record audio from "${microphoneName}". ${CHECK_SETTINGS}`
      : `Talvero could not record microphone audio. ${CHECK_SETTINGS}`;
    return { title: "Microphone input unavailable", message, kind: "input" };
  }
  return undefined;
}

/**
 * What an event does: `alert` replaces the card (null removes it; absent
 * leaves it as it is) and `errorToast` is a text for the page's error toast.
 */
export interface AlertChange {
  alert?: MicrophoneAlert | null;
  errorToast?: string;
}

export function onRecordingError(text: string, microphoneName?: string): AlertChange {
  if (!text) return {};
  if (containsAny(text.toLowerCase(), ["no audio", "no speech", "silence"])) return { alert: null, errorToast: text };
  const alert = alertForError(text, microphoneName);
  return alert ? { alert } : { errorToast: text };
}

export interface TranscriptionEmpty {
  reason?: string;
  message?: string;
  microphoneName?: string | null;
}

export function onTranscriptionEmpty(payload: TranscriptionEmpty, microphoneName?: string): AlertChange {
  if (payload.reason === "recording-too-short") return { alert: null };
  if (payload.reason === "no-audio-captured") {
    const text = payload.message || "No audio captured from microphone.";
    return { alert: alertForError(text, payload.microphoneName || microphoneName) ?? null };
  }
  return { alert: null, errorToast: payload.message || "No speech detected. Please try again." };
}

export function onProcessingError(text: string, microphoneName?: string): AlertChange {
  const alert = text ? alertForError(text, microphoneName) : undefined;
  return alert ? { alert } : { errorToast: text || "Processing failed" };
}
