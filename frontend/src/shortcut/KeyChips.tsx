import { cx } from "../components";
import { FN_KEY_HINT } from "./shortcutUtils";

// Tap-mode words an earlier version stored among the keys.
const LEFT_OVER = new Set(["x2", "hold"]);

/** A shortcut's keys as chips, the held ones highlighted, with the Fn hint where Fn is one of them. */
export function KeyChips({ keys, held, large = false }: { keys: string[]; held: ReadonlySet<string>; large?: boolean }) {
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        {keys.map((key, index) => (
          <kbd
            key={`${key}-${index}`}
            data-held={held.has(key) ? "" : undefined}
            className={cx(
              "rounded-lg border font-sans font-medium transition-colors",
              large ? "px-5 py-3 text-xl" : "px-3 py-1 text-sm",
              held.has(key)
                ? "border-tlv-blue bg-tlv-blue text-white"
                : "border-border bg-tlv-pure-white text-tlv-black shadow-sm",
              LEFT_OVER.has(key.toLowerCase()) && "text-muted-foreground italic",
            )}
          >
            {key}
          </kbd>
        ))}
      </div>
      {keys.includes("Fn") && <p className="text-xs text-muted-foreground">{FN_KEY_HINT}</p>}
    </div>
  );
}
