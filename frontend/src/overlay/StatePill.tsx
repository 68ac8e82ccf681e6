import { Mic, Square, X } from "lucide-react";
import { LevelBars } from "./LevelBars";

const pillText = "truncate whitespace-nowrap text-xs font-medium text-white/90";

// The state pill: an icon, the level bars or a short text, and the cancel button.
export function StatePill({
  state,
  levels,
  onCancel,
  className = "",
}: {
  state: string;
  levels: number[];
  onCancel: () => void;
  className?: string;
}) {
  return (
    <div
      data-testid="state-pill"
      data-state={state}
      className={`grid h-9 w-[172px] grid-cols-[24px_1fr_24px] items-center gap-2 rounded-full bg-black/80 px-1.5 shadow-lg ${className}`}
    >
      <div className="flex size-6 items-center justify-center rounded-full bg-white/10 text-white">
        {state === "recording" ? <Mic size={14} /> : <Square size={12} />}
      </div>
      <div className="flex min-w-0 items-center justify-center">
        {state === "recording" ? (
          <LevelBars levels={levels} />
        ) : (
          <span className={pillText}>{state === "transcribing" ? "Transcribing" : "Thinking"}</span>
        )}
      </div>
      <button
        type="button"
        aria-label="Cancel recording"
        onClick={onCancel}
        className="flex size-6 items-center justify-center rounded-full bg-white/10 text-white hover:bg-white/20"
      >
        <X size={14} />
      </button>
    </div>
  );
}

// The error and message pills: one centred line of text.
export function TextPill({ kind, text, className = "" }: { kind: "error" | "message"; text: string; className?: string }) {
  const width = kind === "error" ? "w-[190px]" : "w-[220px]";
  return (
    <div
      data-testid={`${kind}-pill`}
      className={`flex h-9 ${width} items-center justify-center rounded-full bg-black/80 px-4 shadow-lg ${className}`}
    >
      <span className={pillText}>{text}</span>
    </div>
  );
}
