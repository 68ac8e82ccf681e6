import { useRef, useState } from "react";
import { toast } from "../../components/toast";
import { Button } from "../../components";
import { Confetti } from "../Confetti";
import { finishRequests } from "../finishOnboarding";
import { ILLUSTRATIONS } from "../illustrations";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";

export default function OnboardingComplete({ api, currentStep, goToStep, savedValues, onComplete }: StepProps) {
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const start = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      const { profile, settings } = finishRequests(savedValues, api?.platform ?? "linux");
      await api?.updateUser(profile);
      await api?.updateSettings(settings);
      await api?.onboardingComplete();
      onComplete?.();
    } catch (error) {
      console.error("Failed to complete onboarding:", error);
      const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
      toast.error("Could not finish setup", { description: message || "Please try again in a moment." });
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <StepsLayout
      step={currentStep}
      title="Finished"
      illustration={ILLUSTRATIONS.flag}
      onBack={() => goToStep(currentStep - 1)}
    >
      <Confetti />
      <div className="w-full max-w-md">
        <h1 className="text-3xl font-semibold">All set! You&apos;re good to go 🎉</h1>
        <p className="mt-2 mb-6 text-sm text-tlv-black/80">Start dictating anywhere.</p>
        <Button onClick={start} disabled={busy} aria-busy={busy}>
          {busy ? "Starting..." : "Start using Talvero"}
        </Button>
      </div>
    </StepsLayout>
  );
}
