import { useState } from "react";
import { ChoiceButton } from "../ChoiceButton";
import { FormField } from "../FormField";
import { ILLUSTRATIONS } from "../illustrations";
import { saveProfile } from "../saveProfile";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";

const SOURCES = [
  "ChatGPT",
  "Perplexity",
  "Gemini",
  "Social media",
  "Search engine",
  "YouTube",
  "Friend",
  "Newsletter",
  "Other",
];

export default function ReferralSource({ api, currentStep, goToStep, saveValues, savedValues }: StepProps) {
  const [source, setSource] = useState(typeof savedValues.source === "string" ? savedValues.source : "");
  const [other, setOther] = useState(typeof savedValues.sourceOther === "string" ? savedValues.sourceOther : "");
  const name = typeof savedValues.name === "string" ? savedValues.name.trim() : "";
  const isOther = source === "Other";
  const complete = SOURCES.includes(source) && (!isOther || other.trim() !== "");

  const next = async () => {
    const sourceOther = isOther ? other.trim() : null;
    await saveProfile(api, { how_you_hear: source, how_you_hear_other: sourceOther, completed_step: 3 });
    saveValues?.({ source, sourceOther });
    goToStep(currentStep + 1);
  };

  return (
    <StepsLayout
      step={currentStep}
      illustration={ILLUSTRATIONS.magnifyingLens}
      onBack={() => goToStep(currentStep - 1)}
      onContinue={next}
      canContinue={complete}
    >
      <div className="w-full max-w-lg">
        <h1 className="text-3xl font-semibold">Welcome, {name || "there"}!</h1>
        <p className="mt-2 text-lg font-medium">How did you hear about Talvero?</p>
        <p className="mt-1 mb-6 text-sm text-tlv-black/70">This helps us understand where users come from.</p>
        <div role="radiogroup" aria-label="How did you hear about Talvero?" className="flex flex-wrap gap-2">
          {SOURCES.map((choice) => (
            <ChoiceButton key={choice} chosen={source === choice} onChoose={() => setSource(choice)} className="rounded-full">
              {choice}
            </ChoiceButton>
          ))}
        </div>
        {isOther && (
          <div className="mt-4">
            <FormField
              id="onboarding-source-other"
              label="Tell us where you found us"
              placeholder="Type your answer"
              value={other}
              onChange={(event) => setOther(event.target.value)}
            />
          </div>
        )}
      </div>
    </StepsLayout>
  );
}
