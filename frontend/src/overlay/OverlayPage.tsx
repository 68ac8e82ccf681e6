import { useCallback, useEffect, useReducer } from "react";
import { clipForDisplay } from "../components/clipText";
import { getNativeAPI } from "../native/getNativeAPI";
import type { NativeAPI } from "../native/nativeApi";
import { AnswerCard } from "./AnswerCard";
import { copyTextOf } from "./answerThread";
import { DEFAULT_ERROR_TEXT, errorTextOf, initialOverlayState, overlayReducer, type OverlayEvent } from "./overlayState";
import { StatePill, TextPill } from "./StatePill";
import { useCardKeys } from "./useCardKeys";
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

// Runs one command of the layer, writing a refusal to the console.
function run(command: (api: NativeAPI) => Promise<unknown>, failure: string) {
  const api = getNativeAPI();
  if (!api) return;
  Promise.resolve()
    .then(() => command(api))
    .catch((error: unknown) => console.error(failure, error));
}

// The overlay window's page: the state, error and message pills and the
// answer card, driven by the events the native side sends to this window.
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

  const cancel = useCallback(() => run((api) => api.toggleRecording(), "Failed to cancel recording:"), []);
  const closeCard = useCallback(() => {
    dispatch({ event: "close" });
    run((api) => api.closeAssistantOverlay(), "Failed to close the answer:");
  }, []);
  const step = useCallback((by: number) => dispatch({ event: "step", by }), []);
  const copyText = copyTextOf(state.thread, state.answer);
  const copy = useCallback(() => {
    if (copyText === "") return;
    run(async (api) => {
      const answer = (await api.copyAssistantAnswer(copyText)) as { success?: boolean; message?: string } | null;
      if (answer?.success === false) throw answer.message;
    }, "Failed to copy the answer:");
  }, [copyText]);
  useCardKeys(state.view === "answer" && state.visible, step, closeCard);

  const fade = `transition-opacity duration-200 ${state.visible ? "opacity-100" : "opacity-0"}`;
  let pill;
  if (state.view === "answer") {
    pill = (
      <AnswerCard
        thread={state.thread}
        answer={state.answer}
        footerState={state.footerState}
        levels={state.levels}
        className={fade}
        onStep={step}
        onCopy={copy}
        onClose={closeCard}
        onCancelRecording={cancel}
      />
    );
  } else if (state.view === "error") {
    pill = <TextPill kind="error" text={clipForDisplay(state.errorText || DEFAULT_ERROR_TEXT)} className={fade} />;
  } else if (state.view === "message") {
    pill = <TextPill kind="message" text={clipForDisplay(state.messageText)} className={fade} />;
  } else {
    pill = <StatePill state={state.view} levels={state.levels} onCancel={cancel} className={fade} />;
  }
  return (
    <div className="flex h-full w-full items-center justify-center" data-view={state.view}>
      {pill}
    </div>
  );
}
