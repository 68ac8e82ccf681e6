import { useCallback, useEffect, useReducer } from "react";
import { getNativeAPI } from "../native/getNativeAPI";
import { DEFAULT_ERROR_TEXT, errorTextOf, initialOverlayState, overlayReducer, type OverlayEvent } from "./overlayState";
import { StatePill, TextPill } from "./StatePill";
import { useOverlayEvents } from "./useOverlayEvents";

// The overlay window is transparent: the page paints nothing but its pill.
function useTransparentPage() {
  useEffect(() => {
    for (const element of [document.documentElement, document.body, document.getElementById("root")]) {
      if (!element) continue;
      Object.assign(element.style, {
        width: "100%",
        height: "100%",
        margin: "0",
        padding: "0",
        overflow: "hidden",
        background: "transparent",
      });
    }
  }, []);
}

// The overlay window's page: the state, error and message pills, driven only
// by the events the native side sends to this window.
export function OverlayPage() {
  const [state, dispatch] = useReducer(overlayReducer, undefined, initialOverlayState);
  const onEvent = useCallback((event: OverlayEvent) => {
    if (event.event === "overlay-error") {
      console.info("[recording-overlay-error]", errorTextOf(event.payload), event.payload);
    }
    dispatch(event);
  }, []);
  useOverlayEvents(onEvent);
  useTransparentPage();

  const cancel = useCallback(() => {
    const api = getNativeAPI();
    if (!api) return;
    Promise.resolve()
      .then(() => api.toggleRecording())
      .catch((error: unknown) => console.error("Failed to cancel recording:", error));
  }, []);

  const fade = `transition-opacity duration-200 ${state.visible ? "opacity-100" : "opacity-0"}`;
  let pill;
  if (state.view === "error") {
    pill = <TextPill kind="error" text={state.errorText || DEFAULT_ERROR_TEXT} className={fade} />;
  } else if (state.view === "message") {
    pill = <TextPill kind="message" text={state.messageText} className={fade} />;
  } else {
    pill = <StatePill state={state.view} levels={state.levels} onCancel={cancel} className={fade} />;
  }
  return (
    <div className="flex h-full w-full items-center justify-center" data-view={state.view}>
      {pill}
    </div>
  );
}
