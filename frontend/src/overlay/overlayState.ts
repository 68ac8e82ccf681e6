import { applyAnswer, emptyThread, readAnswerPayload, stepThread, type AnswerPayload, type Thread } from "./answerThread";
import { barTargets, smoothLevels, zeroLevels } from "./levelBars";

export type FooterState = "recording" | "transcribing" | "processing";

// What the overlay page shows. `view` is a state text ("recording",
// "transcribing", "processing", or any other), "error", "message" or
// "answer" (the answer card).
export interface OverlayViewState {
  visible: boolean;
  view: string;
  errorText: string;
  messageText: string;
  levels: number[];
  answer: AnswerPayload | null;
  footerState: FooterState | null;
  thread: Thread;
}

export const initialOverlayState = (): OverlayViewState => ({
  visible: true,
  view: "recording",
  errorText: "",
  messageText: "",
  levels: zeroLevels(),
  answer: null,
  footerState: null,
  thread: emptyThread(),
});

export type OverlayEvent =
  | { event: "show-overlay"; payload: unknown }
  | { event: "hide-overlay"; payload: unknown }
  | { event: "mic-level"; payload: unknown }
  | { event: "overlay-error"; payload: unknown }
  | { event: "overlay-message"; payload: unknown }
  | { event: "assistant-answer"; payload: unknown }
  | { event: "assistant-footer-state"; payload: unknown };

// What the page itself does to its state: the card's arrows and closing.
export type OverlayAction = OverlayEvent | { event: "step"; by: number } | { event: "close" };

const FOOTER_STATES: readonly string[] = ["recording", "transcribing", "processing"];

function footerStateOf(payload: unknown): FooterState | null {
  return typeof payload === "string" && FOOTER_STATES.includes(payload) ? (payload as FooterState) : null;
}

export const DEFAULT_ERROR_TEXT = "Try again";

function messageOf(payload: unknown): string {
  if (payload && typeof payload === "object" && "message" in payload) {
    const message = (payload as { message: unknown }).message;
    if (typeof message === "string") return message.trim();
  }
  return "";
}

export function errorTextOf(payload: unknown): string {
  return messageOf(payload) || DEFAULT_ERROR_TEXT;
}

export function overlayReducer(state: OverlayViewState, action: OverlayAction): OverlayViewState {
  switch (action.event) {
    case "show-overlay": {
      const view = typeof action.payload === "string" && action.payload !== "" ? action.payload : "recording";
      // The bars and the card's thread are kept.
      return { ...state, view, errorText: "", messageText: "", answer: null, footerState: null, visible: true };
    }
    case "hide-overlay":
      // The view stays, so the last pill or card fades out as it was.
      return {
        ...state,
        visible: false,
        errorText: "",
        messageText: "",
        footerState: null,
        thread: emptyThread(),
        levels: zeroLevels(),
      };
    case "mic-level":
      return { ...state, levels: smoothLevels(state.levels, barTargets(action.payload ?? [])) };
    case "overlay-error":
      return {
        ...state,
        view: "error",
        errorText: errorTextOf(action.payload),
        messageText: "",
        answer: null,
        footerState: null,
        thread: emptyThread(),
        levels: zeroLevels(),
        visible: true,
      };
    case "overlay-message":
      return {
        ...state,
        view: "message",
        messageText: messageOf(action.payload),
        errorText: "",
        answer: null,
        footerState: null,
        thread: emptyThread(),
        levels: zeroLevels(),
        visible: true,
      };
    case "assistant-answer": {
      const answer = readAnswerPayload(action.payload);
      return {
        ...state,
        answer,
        thread: applyAnswer(state.thread, answer),
        view: "answer",
        levels: zeroLevels(),
        visible: true,
      };
    }
    case "assistant-footer-state":
      return { ...state, footerState: footerStateOf(action.payload) };
    case "step":
      return { ...state, thread: stepThread(state.thread, action.by) };
    case "close":
      // The native side's hide-overlay that follows empties the thread.
      return { ...state, visible: false };
  }
}
