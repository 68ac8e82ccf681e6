import { useState } from "react";
import { FormField } from "../FormField";
import { ILLUSTRATIONS } from "../illustrations";
import { saveProfile } from "../saveProfile";
import { withStarterEntries } from "../starterEntries";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";

export default function NameStep({ api, currentStep, goToStep, saveValues, savedValues }: StepProps) {
  const [name, setName] = useState(typeof savedValues.name === "string" ? savedValues.name : "");
  const trimmed = name.trim();

  const next = async () => {
    await saveProfile(api, { full_name: trimmed, completed_step: 2 });
    const email = typeof savedValues.email === "string" ? savedValues.email : "";
    if (api && trimmed && email.trim()) {
      try {
        const seeded = withStarterEntries(await api.getSettings(), trimmed, email);
        if (seeded) await api.updateSettings(seeded);
      } catch (error) {
        console.error("Failed to seed starter dictionary entries:", error);
      }
    }
    saveValues?.({ name: trimmed });
    goToStep(currentStep + 1);
  };

  return (
    <StepsLayout
      step={currentStep}
      illustration={ILLUSTRATIONS.bulb}
      onBack={() => goToStep(currentStep - 1)}
      onContinue={next}
      canContinue={trimmed !== ""}
    >
      <div className="w-full max-w-md">
        <h1 className="text-3xl font-semibold">What should we call you?</h1>
        <p className="mt-2 mb-6 text-sm text-tlv-black/70">So we can personalize your experience.</p>
        <FormField
          id="onboarding-name"
          label="Name"
          placeholder="Your name"
          autoComplete="name"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
    </StepsLayout>
  );
}
