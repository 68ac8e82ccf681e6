import { useRef } from "react";
import { Button, cx } from "../components";
import type { NativeAPI } from "../native/nativeApi";
import { displayKeyName, displayKeys } from "./shortcutUtils";
import { KeyChips } from "./KeyChips";
import { useHeldKeys } from "./useHeldKeys";
import { useShortcutCapture } from "./useShortcutCapture";

export interface ShortcutRecorderProps {
  api: NativeAPI | undefined;
  /** The stored shortcut text. */
  value: string;
  /** Called with the new shortcut text when a capture commits. */
  onChange(shortcut: string): void;
}

/** Shows the shortcut with its held keys lit, and records a new one on demand. */
export function ShortcutRecorder({ api, value, onChange }: ShortcutRecorderProps) {
  const root = useRef<HTMLDivElement>(null);
  const capture = useShortcutCapture(api, root, onChange);
  const held = useHeldKeys(api, { enabled: !capture.capturing });
  const keys = value.trim() === "" ? [] : displayKeys(value, api?.platform ?? "");

  let box;
  if (capture.capturing) {
    box =
      capture.captured.length > 0 ? (
        <KeyChips keys={capture.captured.map(displayKeyName)} held={new Set()} />
      ) : (
        <span className="text-sm text-muted-foreground">Press your shortcut...</span>
      );
  } else {
    box = keys.length > 0 ? <KeyChips keys={keys} held={held} /> : <span className="text-sm">No shortcut set</span>;
  }

  return (
    <div ref={root} className="flex flex-col gap-3" data-testid="shortcut-recorder">
      <div
        role="button"
        tabIndex={0}
        aria-label="Shortcut"
        onClick={() => capture.capturing || capture.start()}
        className={cx(
          "flex min-h-14 cursor-pointer items-center rounded-lg border px-4 py-3",
          capture.capturing ? "border-tlv-blue bg-tlv-blue-50" : "border-border bg-tlv-pure-white",
        )}
      >
        {box}
      </div>
      <div className="flex gap-2">
        {!capture.capturing && (
          <Button variant="secondary" onClick={capture.start}>
            Change shortcut
          </Button>
        )}
        {capture.capturing && capture.captured.length > 0 && (
          <>
            <Button onClick={capture.accept}>Accept</Button>
            <Button variant="secondary" onClick={capture.cancel}>
              Cancel
            </Button>
          </>
        )}
        {capture.capturing && capture.captured.length === 0 && (
          <>
            <Button variant="secondary" onClick={capture.cancel}>
              Listening for keys...
            </Button>
            <Button variant="ghost" onClick={capture.cancel}>
              Cancel (Esc)
            </Button>
          </>
        )}
      </div>
    </div>
  );
}
