import { ChevronLeft, ChevronRight, Copy, X } from "lucide-react";
import type { PointerEvent, ReactNode } from "react";
import { LongText } from "../components/LongText";
import { AnswerMarkdown } from "./AnswerMarkdown";
import { shownEntry, type AnswerPayload, type Thread } from "./answerThread";
import type { FooterState } from "./overlayState";
import { StatePill } from "./StatePill";

// The overlay window takes the keyboard focus only when the card is clicked
// (for its arrow keys), so the card's buttons act on pointer-down and stay
// out of the focus order.
function CardButton({
  label,
  title,
  disabled = false,
  onPress,
  children,
}: {
  label: string;
  title?: string;
  disabled?: boolean;
  onPress(): void;
  children: ReactNode;
}) {
  const press = (event: PointerEvent<HTMLButtonElement>) => {
    event.preventDefault();
    if (!disabled) onPress();
  };
  return (
    <button
      type="button"
      aria-label={label}
      title={title}
      tabIndex={-1}
      disabled={disabled}
      onPointerDown={press}
      className="flex size-8 items-center justify-center rounded-full bg-white/10 text-white transition-colors hover:bg-white/20 disabled:opacity-30 disabled:hover:bg-white/10"
    >
      {children}
    </button>
  );
}

export interface AnswerCardProps {
  thread: Thread;
  answer: AnswerPayload | null;
  footerState: FooterState | null;
  levels: number[];
  className?: string;
  onStep(by: number): void;
  onCopy(): void;
  onClose(): void;
  onCancelRecording(): void;
}

// The assistant's answer card: one entry of the thread at a time, with copy,
// close, the arrows and the recording state of a follow-up in its footer.
export function AnswerCard({
  thread,
  answer,
  footerState,
  levels,
  className = "",
  onStep,
  onCopy,
  onClose,
  onCancelRecording,
}: AnswerCardProps) {
  const entry = shownEntry(thread, answer);
  const last = thread.entries.length - 1;
  return (
    <div
      data-testid="answer-card"
      data-entry={entry.kind}
      className={`grid h-[336px] w-[520px] grid-rows-[56px_minmax(0,1fr)_auto] overflow-hidden rounded-[18px] border border-white bg-black text-white ${className}`}
    >
      <header className="flex items-center justify-between px-5">
        <span className="text-xs font-semibold tracking-[0.12em] text-white/60">
          {entry.kind === "user" ? "YOU" : "ORVEL"}
        </span>
        <div className="flex items-center gap-2">
          <CardButton label="Copy answer" onPress={onCopy}>
            <Copy size={15} />
          </CardButton>
          <CardButton label="Close answer" title="Close" onPress={onClose}>
            <X size={16} />
          </CardButton>
        </div>
      </header>
      <div className="overflow-y-auto px-5 pb-2" data-testid="answer-body">
        {entry.kind === "user" ? (
          <div className="flex flex-col gap-2 text-[15px] leading-relaxed text-white/90">
            <LongText text={entry.text} />
          </div>
        ) : (
          <AnswerMarkdown text={entry.text} />
        )}
      </div>
      <footer className="flex items-center justify-between px-4 pb-3 pt-1">
        <CardButton label="Previous message" disabled={thread.index <= 0} onPress={() => onStep(-1)}>
          <ChevronLeft size={18} />
        </CardButton>
        {footerState ? (
          <StatePill state={footerState} levels={levels} onCancel={onCancelRecording} />
        ) : (
          <div className="h-9 w-[172px]" data-testid="footer-space" />
        )}
        <CardButton label="Next message" disabled={thread.index >= last} onPress={() => onStep(1)}>
          <ChevronRight size={18} />
        </CardButton>
      </footer>
    </div>
  );
}
