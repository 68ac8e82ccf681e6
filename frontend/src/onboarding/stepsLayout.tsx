import type { ReactNode } from "react";
import { ArrowLeft } from "lucide-react";
import logoUrl from "../assets/logo.svg";
import { FOCUS_RING, FOCUS_RING_ON_BLUE, cx } from "../components";
import { LAST_STEP } from "./nextOnboardingStep";

export interface StepsLayoutProps {
  step: number;
  title?: string;
  /** Address of the picture in the left panel; none leaves the panel without one. */
  illustration?: string;
  /** Shown when the step is above 1. */
  onBack?(): void;
  /** The header's Continue button, when the step asks for one. */
  onContinue?(): void;
  /** While false, Continue is faded and inactive. */
  canContinue?: boolean;
  children: ReactNode;
}

// The frame of every onboarding step: a left panel with the logo, the step's
// picture and the tagline; on the right the progress bar, the header row and
// the step itself.
export function StepsLayout({
  step,
  title = "Set up account",
  illustration,
  onBack,
  onContinue,
  canContinue = true,
  children,
}: StepsLayoutProps) {
  return (
    <div className="flex h-screen bg-tlv-brand-white text-tlv-black">
      <aside className="hidden w-2/5 max-w-md flex-col justify-between bg-tlv-blue-50 px-10 py-10 md:flex">
        <div className="flex items-center gap-2">
          <img src={logoUrl} alt="Talvero" width={28} height={28} className="size-7" />
          <span className="text-lg font-semibold">Talvero</span>
        </div>
        <div className="flex flex-1 items-center justify-center py-6">
          {illustration && <img src={illustration} alt="Illustration" className="max-h-72 w-full object-contain" />}
        </div>
        <p className="text-xl font-semibold">
          Voice-to-text dictation
          <br /> that&apos;s fast, private, and effortless
        </p>
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        <div
          role="progressbar"
          aria-label="Onboarding progress"
          aria-valuemin={0}
          aria-valuemax={LAST_STEP}
          aria-valuenow={step}
          className="h-1.5 w-full bg-tlv-blue-100"
        >
          <div className="h-full bg-tlv-blue" style={{ width: `${(step / LAST_STEP) * 100}%` }} />
        </div>
        <header className="flex items-center gap-3 px-10 pt-6">
          {step > 1 && onBack && (
            <button
              type="button"
              aria-label="Back"
              onClick={onBack}
              className={cx("rounded-md p-2 text-tlv-black/70 hover:bg-muted", FOCUS_RING)}
            >
              <ArrowLeft className="size-5" />
            </button>
          )}
          <span className="flex-1 text-sm font-medium text-tlv-black/70">{title}</span>
          {onContinue && (
            <button
              type="button"
              onClick={onContinue}
              disabled={!canContinue}
              className={cx(
                "rounded-lg bg-tlv-blue px-5 py-2 text-sm font-medium text-white",
                FOCUS_RING_ON_BLUE,
                !canContinue && "opacity-40",
              )}
            >
              Continue
            </button>
          )}
        </header>
        <main className="flex flex-1 flex-col justify-center overflow-y-auto px-10 py-8">{children}</main>
      </div>
    </div>
  );
}
