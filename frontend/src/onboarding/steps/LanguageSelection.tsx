import { useEffect, useRef, useState } from "react";
import { ChoiceButton } from "../ChoiceButton";
import { ILLUSTRATIONS } from "../illustrations";
import { ONBOARDING_LANGUAGES, listedLanguage } from "../languages";
import { saveProfile } from "../saveProfile";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";

export default function LanguageSelection({ api, currentStep, goToStep, saveValues, savedValues }: StepProps) {
  const [language, setLanguage] = useState(() => listedLanguage(savedValues.selectedLanguage));
  const choices = useRef<HTMLDivElement>(null);

  // The list scrolls; the language chosen before may be far down in it.
  useEffect(() => {
    choices.current?.querySelector('[aria-checked="true"]')?.scrollIntoView?.({ block: "nearest" });
  }, []);

  const next = async () => {
    await saveProfile(api, { language, completed_step: 5 });
    saveValues?.({ selectedLanguage: language });
    goToStep(currentStep + 1);
  };

  return (
    <StepsLayout
      step={currentStep}
      illustration={ILLUSTRATIONS.mic}
      onBack={() => goToStep(currentStep - 1)}
      onContinue={next}
    >
      <div className="w-full max-w-2xl">
        <h1 className="text-3xl font-semibold">What primary language do you speak?</h1>
        <p className="mt-2 mb-6 text-sm text-tlv-black/70">
          Choose the language you&apos;ll mostly speak so transcription is more accurate.
        </p>
        <section className="rounded-xl border border-border bg-white p-5">
          <h2 className="font-semibold">Choose your primary language</h2>
          <p className="mb-4 text-sm text-tlv-black/70">Pick the language you&apos;ll mostly speak</p>
          <div
            ref={choices}
            role="radiogroup"
            aria-label="Choose your primary language"
            className="grid max-h-64 grid-cols-3 gap-2 overflow-y-auto"
          >
            {ONBOARDING_LANGUAGES.map(([code, name]) => (
              <ChoiceButton
                key={code}
                chosen={language === code}
                onChoose={() => setLanguage(code)}
                className="rounded-lg text-left"
              >
                {name}
              </ChoiceButton>
            ))}
          </div>
        </section>
      </div>
    </StepsLayout>
  );
}
