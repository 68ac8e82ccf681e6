import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { NativeAPI } from "../native/nativeApi";
import { keyNameFromEvent } from "./shortcutUtils";
import { isDown } from "./useHeldKeys";

/** How long after the last release, with nothing held, a capture commits. */
export const COMMIT_DELAY_MS = 220;
const MAX_KEYS = 3;

export interface ShortcutCapture {
  capturing: boolean;
  /** The canonical names captured so far, in the order first pressed. */
  captured: string[];
  start(): void;
  /** Ends the capture without a change. */
  cancel(): void;
  /** Commits what was captured at once. */
  accept(): void;
}

// Records a new shortcut from the window's keys and the native Fn events
// while capturing; the native side is told for as long as it lasts, so the
// old shortcut does not start a recording meanwhile.
export function useShortcutCapture(
  api: NativeAPI | undefined,
  root: RefObject<HTMLElement | null>,
  onCommit: (shortcut: string) => void,
): ShortcutCapture {
  const [capturing, setCapturing] = useState(false);
  const [captured, setCaptured] = useState<string[]>([]);
  const held = useRef(new Set<string>());
  const list = useRef<string[]>([]);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const commitTo = useRef(onCommit);
  commitTo.current = onCommit;

  const cancelPendingCommit = () => {
    clearTimeout(timer.current);
    timer.current = undefined;
  };

  const cancel = useCallback(() => {
    cancelPendingCommit();
    held.current.clear();
    list.current = [];
    setCaptured([]);
    setCapturing(false);
  }, []);

  const accept = useCallback(() => {
    const shortcut = list.current.slice(0, MAX_KEYS).join("+");
    cancel();
    if (shortcut !== "") commitTo.current(shortcut);
  }, [cancel]);

  const start = useCallback(() => setCapturing(true), []);

  useEffect(() => {
    if (!capturing) return;
    const tellNative = (active: boolean) =>
      api?.setShortcutCaptureActive(active).catch((error: unknown) =>
        console.error("Failed to set shortcut capture state:", error),
      );
    void tellNative(true);

    const press = (name: string | null) => {
      cancelPendingCommit();
      if (name === null) return;
      held.current.add(name);
      if (!list.current.includes(name) && list.current.length < MAX_KEYS) {
        list.current = [...list.current, name];
        setCaptured(list.current);
      }
    };
    const release = (name: string | null) => {
      if (name !== null) held.current.delete(name);
      if (held.current.size === 0 && list.current.length > 0) {
        cancelPendingCommit();
        timer.current = setTimeout(accept, COMMIT_DELAY_MS);
      }
    };

    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      // Right Ctrl arrives as fn-key-event too; taken here as well it would
      // add a Control that Right Ctrl alone never matches.
      if (event.code === "ControlRight") return;
      if (event.key === "Escape") cancel();
      else if (!event.repeat) press(keyNameFromEvent(event));
    };
    const onKeyUp = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.code === "ControlRight") return;
      release(keyNameFromEvent(event));
    };
    const onPointerDown = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node | null)) cancel();
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    document.addEventListener("mousedown", onPointerDown, true);
    const unsubscribe = api?.onFnKeyEvent((payload) => (isDown(payload) ? press("Fn") : release("Fn")));

    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", onKeyUp, true);
      document.removeEventListener("mousedown", onPointerDown, true);
      unsubscribe?.();
      cancelPendingCommit();
      // Also when the widget goes away mid-capture.
      void tellNative(false);
    };
  }, [api, capturing, root, cancel, accept]);

  return { capturing, captured, start, cancel, accept };
}
