import { useState } from "react";
import { ShortcutRecorder } from "../../shortcut/ShortcutRecorder";
import { defaultShortcut, normalizeShortcut } from "../../shortcut/shortcutUtils";
import { ILLUSTRATIONS } from "../illustrations";
import { saveProfile } from "../saveProfile";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";

export default function ShortcutSetup({ api, currentStep, goToStep, saveValues, savedValues }: StepProps) {
  const fallback = defaultShortcut(api?.platform ?? "");
  const [shortcut, setShortcut] = useState(() => normalizeShortcut(savedValues.shortcutKeys, fallback));

  const next = async () => {
    const shortcutKeys = normalizeShortcut(shortcut, fallback);
    await saveProfile(api, { shortcutKeys, completed_step: 8 });
    saveValues?.({ shortcutKeys });
    goToStep(currentStep + 1);
  };

  return (
    <StepsLayout
      step={currentStep}
      title="Set up your shortcut"
      illustration={ILLUSTRATIONS.arrow}
      onBack={() => goToStep(currentStep - 1)}
      onContinue={next}
      canContinue
    >
      <div className="w-full max-w-lg">
        <h1 className="text-3xl font-semibold">How to start dictating</h1>
        <p className="mt-2 mb-6 text-lg">Hold the shortcut key, speak, and release to insert text.</p>
        <section aria-label="Does the button turn blue while pressing it?" className="rounded-xl border p-4">
          <p className="mb-3 font-medium">Does the button turn blue while pressing it?</p>
          <ShortcutRecorder api={api} value={shortcut} onChange={setShortcut} />
        </section>
        <p className="mt-4 text-sm text-tlv-black/70">
          While choosing a shortcut, you can press keys together or one at a time.
        </p>
      </div>
    </StepsLayout>
  );
}
