import type { ReactNode } from "react";
import { FOCUS_RING, cx } from "../components";

interface ChoiceButtonProps {
  chosen: boolean;
  onChoose(): void;
  className?: string;
  children: ReactNode;
}

// One answer of a one-choice question of the onboarding, marked when chosen.
export function ChoiceButton({ chosen, onChoose, className, children }: ChoiceButtonProps) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={chosen}
      onClick={onChoose}
      className={cx(
        "border px-4 py-2 text-sm",
        FOCUS_RING,
        chosen ? "border-tlv-blue bg-tlv-blue-50 text-tlv-blue-700" : "border-border bg-white",
        className,
      )}
    >
      {children}
    </button>
  );
}
