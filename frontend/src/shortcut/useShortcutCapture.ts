import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { NativeAPI } from "../native/nativeApi";
import { keyNameFromEvent } from "./shortcutUtils";
import { isDown } from "./useHeldKeys";

/** How long after the last release, with nothing held, a capture commits. */
export const COMMIT_DELAY_MS = 220;
const MAX_KEYS = 3;

const MODIFIER_NAMES = new Set(["Command", "Control", "Alt", "Shift", "Fn"]);
// Key values of modifier and lock keys that have no canonical name: pressed
// with modifiers, they do not make the combination more than modifiers.
const UNNAMED_MODIFIER_KEYS = new Set(["AltGraph", "Hyper", "OS", "FnLock", "NumLock", "ScrollLock", "Symbol", "SymbolLock"]);

const isModifierKey = (key: string) =>
  UNNAMED_MODIFIER_KEYS.has(key) || ["Meta", "Super", "Control", "Alt", "Shift", "Fn"].includes(key);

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
  // A key other than a modifier went down or up in this attempt without
  // being captured (a key no shortcut can hold, one past the third, or one
  // whose press never reached the window): the attempt was more than its
  // modifiers, so they alone are not committed.
  const uncaptured = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const commitTo = useRef(onCommit);
  commitTo.current = onCommit;

  const cancelPendingCommit = () => {
    clearTimeout(timer.current);
    timer.current = undefined;
  };

  const clearAttempt = useCallback(() => {
    cancelPendingCommit();
    held.current.clear();
    list.current = [];
    uncaptured.current = false;
    setCaptured([]);
  }, []);

  const cancel = useCallback(() => {
    clearAttempt();
    setCapturing(false);
  }, [clearAttempt]);

  const accept = useCallback(() => {
    const names = list.current.slice(0, MAX_KEYS);
    if (uncaptured.current && names.every((name) => MODIFIER_NAMES.has(name))) {
      // Not what the user pressed: listen for the next attempt instead.
      clearAttempt();
      return;
    }
    cancel();
    if (names.length > 0) commitTo.current(names.join("+"));
  }, [cancel, clearAttempt]);

  const start = useCallback(() => setCapturing(true), []);

  useEffect(() => {
    if (!capturing) return;
    const tellNative = (active: boolean) =>
      api?.setShortcutCaptureActive(active).catch((error: unknown) =>
        console.error("Failed to set shortcut capture state:", error),
      );
    void tellNative(true);

    const attempting = () => held.current.size > 0 || list.current.length > 0;
    const press = (name: string | null, key: string) => {
      cancelPendingCommit();
      if (name === null) {
        if (!isModifierKey(key)) uncaptured.current = true;
        return;
      }
      held.current.add(name);
      if (list.current.includes(name)) return;
      if (list.current.length < MAX_KEYS) {
        list.current = [...list.current, name];
        setCaptured(list.current);
      } else if (!MODIFIER_NAMES.has(name)) {
        uncaptured.current = true;
      }
    };
    const release = (name: string | null, key: string) => {
      const pressSeen = name !== null && held.current.has(name);
      if (!pressSeen && !isModifierKey(key) && attempting()) uncaptured.current = true;
      if (name !== null) held.current.delete(name);
      if (held.current.size > 0) return;
      if (list.current.length > 0) {
        cancelPendingCommit();
        timer.current = setTimeout(accept, COMMIT_DELAY_MS);
      } else {
        // Nothing captured and nothing held: the next key starts afresh.
        uncaptured.current = false;
      }
    };

    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      // Right Ctrl arrives as fn-key-event too; taken here as well it would
      // add a Control that Right Ctrl alone never matches.
      if (event.code === "ControlRight") return;
      if (event.key === "Escape") cancel();
      else if (!event.repeat) press(keyNameFromEvent(event), event.key);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.code === "ControlRight") return;
      release(keyNameFromEvent(event), event.key);
    };
    const onPointerDown = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node | null)) cancel();
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    document.addEventListener("mousedown", onPointerDown, true);
    const unsubscribe = api?.onFnKeyEvent((payload) => (isDown(payload) ? press("Fn", "Fn") : release("Fn", "Fn")));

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
