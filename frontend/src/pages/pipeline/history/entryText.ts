import type { AssistantOverlayRequest } from "../../../native/commands";
import type { HistoryItem } from "../../../native/types";

const DEFAULT_WAKE_PHRASE = "Hey Orvel";
// The instruction the assistant flow adds to a question; it is not the user's.
const GREETING_SENTENCE = /greet the user briefly in [^.]*\./giu;

/** A stored question without the greeting instruction and with its spaces collapsed. */
export function cleanQuestion(question: string | undefined): string {
  return (question ?? "").trim().replace(GREETING_SENTENCE, "").replace(/\s+/gu, " ").trim();
}

/** The question as shown: cleaned, and starting with the wake phrase; "" when there is none. */
export function displayedQuestion(question: string | undefined, wakePhrase: string): string {
  const cleaned = cleanQuestion(question);
  if (cleaned === "") return "";
  const wake = wakePhrase.trim() || DEFAULT_WAKE_PHRASE;
  return cleaned.toLowerCase().startsWith(wake.toLowerCase()) ? cleaned : `${wake} ${cleaned}`;
}

/** An assistant answer without its lines of bare dots (left by streaming), trimmed. */
export function answerText(text: string): string {
  return text
    .split("\n")
    .filter((line) => !["...", "…"].includes(line.trim()))
    .join("\n")
    .trim();
}

/** Whether a dictation has an original text worth showing beside its text. */
export function hasOriginal(item: HistoryItem): boolean {
  const original = (item.originalText ?? "").trim();
  return original !== "" && original !== item.text.trim();
}

/** What "Open conversation" shows in the overlay's answer card. */
export function conversationRequest(item: HistoryItem, wakePhrase: string): AssistantOverlayRequest {
  const prompt = displayedQuestion(item.question, wakePhrase) || (item.question ?? "").trim() || DEFAULT_WAKE_PHRASE;
  return { prompt, transcription: prompt, answer: item.text };
}

/** The entry's time and date in the user's locale, the year only when not this year; null when invalid. */
export function entryMoment(timestamp: unknown, now = new Date()): { time: string; date: string } | null {
  if (typeof timestamp !== "number" || !Number.isFinite(timestamp)) return null;
  const moment = new Date(timestamp);
  if (Number.isNaN(moment.getTime())) return null;
  return {
    time: moment.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" }),
    date: moment.toLocaleDateString(undefined, {
      month: "short",
      day: "numeric",
      year: moment.getFullYear() === now.getFullYear() ? undefined : "numeric",
    }),
  };
}
