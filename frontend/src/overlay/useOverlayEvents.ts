import { useEffect } from "react";
import { getBridge, type Unlisten } from "../native/bridge";
import type { OverlayEvent } from "./overlayState";

export const OVERLAY_EVENTS: OverlayEvent["event"][] = [
  "show-overlay",
  "hide-overlay",
  "mic-level",
  "overlay-error",
  "overlay-message",
  "assistant-answer",
  "assistant-footer-state",
];

function release(unlisten: Unlisten) {
  Promise.resolve()
    .then(unlisten)
    .catch(() => {});
}

// Listens to the overlay events on this page's own window, once per mount.
// A listener whose registration finishes after the unmount is removed at
// once; a registration that fails is ignored.
export function useOverlayEvents(onEvent: (event: OverlayEvent) => void) {
  useEffect(() => {
    const bridge = getBridge();
    if (!bridge) return;
    let unmounted = false;
    const removers: Unlisten[] = [];
    for (const name of OVERLAY_EVENTS) {
      bridge
        .listen(name, (delivered) => onEvent({ event: name, payload: delivered.payload }), {
          target: bridge.windowLabel,
        })
        .then((unlisten) => {
          if (unmounted) release(unlisten);
          else removers.push(unlisten);
        })
        .catch(() => {});
    }
    return () => {
      unmounted = true;
      for (const unlisten of removers.splice(0)) release(unlisten);
    };
  }, [onEvent]);
}
