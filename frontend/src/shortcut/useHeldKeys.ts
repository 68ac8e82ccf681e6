import { useEffect, useState } from "react";
import type { NativeAPI } from "../native/nativeApi";
import { displayKeyName, keyNameFromEvent } from "./shortcutUtils";

interface HeldKeysOptions {
  /** Off while the recorder captures: the capture then owns the keys. */
  enabled: boolean;
  /**
   * The Home chips: "shortcut-keys-event" marks all of them held, and the set
   * empties when the window loses focus or the page is hidden.
   */
  shortcutChips?: string[];
}

/** The display names of the keys held now, from the window's keys and the native key events. */
export function useHeldKeys(api: NativeAPI | undefined, { enabled, shortcutChips }: HeldKeysOptions): Set<string> {
  const [held, setHeld] = useState<Set<string>>(() => new Set());
  const chipsKey = shortcutChips?.join("+");

  useEffect(() => {
    setHeld(new Set());
    if (!enabled) return;
    const change = (name: string | null, down: boolean) => {
      if (name === null) return;
      const shown = displayKeyName(name);
      setHeld((current) => {
        if (current.has(shown) === down) return current;
        const next = new Set(current);
        if (down) next.add(shown);
        else next.delete(shown);
        return next;
      });
    };
    const onKeyDown = (event: KeyboardEvent) => change(keyNameFromEvent(event), true);
    const onKeyUp = (event: KeyboardEvent) => change(keyNameFromEvent(event), false);
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    const unsubscribes = api ? [api.onFnKeyEvent((payload) => change("Fn", isDown(payload)))] : [];

    const clear = () => setHeld(new Set());
    const onVisibility = () => {
      if (document.visibilityState === "hidden") clear();
    };
    const chips = chipsKey?.split("+");
    if (chips) {
      window.addEventListener("blur", clear);
      document.addEventListener("visibilitychange", onVisibility);
      if (api) {
        unsubscribes.push(
          api.onShortcutKeysEvent((payload) => setHeld(isDown(payload) ? new Set(chips) : new Set())),
        );
      }
    }
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", clear);
      document.removeEventListener("visibilitychange", onVisibility);
      for (const unsubscribe of unsubscribes) unsubscribe();
    };
  }, [api, enabled, chipsKey]);

  return held;
}

/** Whether a key event payload ({type: "down" | "up"}) is a press. */
export function isDown(payload: unknown): boolean {
  return typeof payload === "object" && payload !== null && (payload as { type?: unknown }).type === "down";
}
