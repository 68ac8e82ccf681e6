import { barTargets, smoothLevels, zeroLevels } from "./levelBars";

// What the overlay page shows. `view` is a state text ("recording",
// "transcribing", "processing", or any other), "error" or "message".
export interface OverlayViewState {
  visible: boolean;
  view: string;
  errorText: string;
  messageText: string;
  levels: number[];
}

export const initialOverlayState = (): OverlayViewState => ({
  visible: true,
  view: "recording",
  errorText: "",
  messageText: "",
  levels: zeroLevels(),
});

export type OverlayEvent =
  | { event: "show-overlay"; payload: unknown }
  | { event: "hide-overlay"; payload: unknown }
  | { event: "mic-level"; payload: unknown }
  | { event: "overlay-error"; payload: unknown }
  | { event: "overlay-message"; payload: unknown };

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

export function overlayReducer(state: OverlayViewState, action: OverlayEvent): OverlayViewState {
  switch (action.event) {
    case "show-overlay": {
      const view = typeof action.payload === "string" && action.payload !== "" ? action.payload : "recording";
      // The bars keep their values.
      return { ...state, view, errorText: "", messageText: "", visible: true };
    }
    case "hide-overlay":
      // The view stays, so the last pill fades out as it was.
      return { ...state, visible: false, errorText: "", messageText: "", levels: zeroLevels() };
    case "mic-level":
      return { ...state, levels: smoothLevels(state.levels, barTargets(action.payload ?? [])) };
    case "overlay-error":
      return {
        ...state,
        view: "error",
        errorText: errorTextOf(action.payload),
        messageText: "",
        levels: zeroLevels(),
        visible: true,
      };
    case "overlay-message":
      return {
        ...state,
        view: "message",
        messageText: messageOf(action.payload),
        errorText: "",
        levels: zeroLevels(),
        visible: true,
      };
  }
}
