// The answer card's thread: the exchanges the card steps through, one entry
// at a time, and how an `assistant-answer` payload changes it.

export interface AnswerPayload {
  prompt: string;
  answer: string;
  transcription: string | null;
  resetHistory: boolean;
}

export interface ThreadEntry {
  kind: "user" | "assistant";
  text: string;
}

export interface Thread {
  entries: ThreadEntry[];
  index: number;
}

export const emptyThread = (): Thread => ({ entries: [], index: 0 });

const textOf = (value: unknown) => (typeof value === "string" ? value : "");

// The payload as the native side sends it; missing or mistyped fields read as
// empty so that a malformed event still shows a card instead of failing.
export function readAnswerPayload(payload: unknown): AnswerPayload {
  const record = payload && typeof payload === "object" ? (payload as Record<string, unknown>) : {};
  return {
    prompt: textOf(record.prompt),
    answer: textOf(record.answer),
    transcription: typeof record.transcription === "string" ? record.transcription : null,
    resetHistory: record.resetHistory === true,
  };
}

// The native side re-sends each answer a few times and re-shows the last one
// on every follow-up recording, so an exchange equal to the thread's last one
// is not added again, unless the payload asks for a fresh thread.
export function applyAnswer(thread: Thread, payload: AnswerPayload): Thread {
  const answer = payload.answer.trim();
  if (answer === "") return thread;
  const question = (payload.transcription ?? payload.prompt).trim() || payload.prompt.trim();
  const entries = payload.resetHistory ? [] : thread.entries;
  const [user, assistant] = entries.slice(-2);
  if (
    !payload.resetHistory &&
    user?.kind === "user" &&
    user.text === question &&
    assistant?.kind === "assistant" &&
    assistant.text === answer
  ) {
    return { entries, index: entries.length - 1 };
  }
  const next: ThreadEntry[] = [...entries, { kind: "user", text: question }, { kind: "assistant", text: answer }];
  return { entries: next, index: next.length - 1 };
}

// Moves the shown entry by `step`, staying within the thread.
export function stepThread(thread: Thread, step: number): Thread {
  const last = Math.max(0, thread.entries.length - 1);
  return { ...thread, index: Math.min(last, Math.max(0, thread.index + step)) };
}

// The entry the card shows; with an empty thread, the last payload's answer.
export function shownEntry(thread: Thread, payload: AnswerPayload | null): ThreadEntry {
  return thread.entries[thread.index] ?? { kind: "assistant", text: payload?.answer ?? "" };
}

// What the copy button copies: the shown entry, else the last answer; empty
// means nothing is copied.
export function copyTextOf(thread: Thread, payload: AnswerPayload | null): string {
  return shownEntry(thread, payload).text.trim() || (payload?.answer ?? "").trim();
}
