import { useEffect, useState } from "react";
import { PERMISSIONS_MISSING, openCardFor, permissionIllustration, type PermissionCard } from "../permissions";
import { PermissionCardView } from "../PermissionCardView";
import { saveProfile } from "../saveProfile";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";
import { usePermissionMarks } from "../usePermissionMarks";

export default function PermissionsSetup({ api, currentStep, goToStep, saveValues, savedValues }: StepProps) {
  const { marks, insertionNote, allowInsertion, allowMicrophone } = usePermissionMarks({ api, saveValues, savedValues });
  const [card, setCard] = useState<PermissionCard>(() => openCardFor(marks));
  const [error, setError] = useState("");

  // The open card follows each new state; a click may open another one.
  useEffect(() => {
    setCard(openCardFor(marks));
    if (marks.accessibility && marks.microphone) setError("");
  }, [marks]);

  const next = async () => {
    if (!marks.accessibility || !marks.microphone) {
      setError(PERMISSIONS_MISSING);
      return;
    }
    await saveProfile(api, { completed_step: 7 });
    goToStep(currentStep + 1);
  };

  return (
    <StepsLayout
      step={currentStep}
      title="Permissions setup"
      illustration={permissionIllustration(marks)}
      onBack={() => goToStep(currentStep - 1)}
      onContinue={next}
    >
      <div className="flex w-full max-w-lg flex-col gap-4">
        <h1 className="text-3xl font-semibold">Set up Talvero on your computer</h1>
        <p className="text-sm text-tlv-black/70">
          To work properly, Talvero needs a few system permissions.
          <br />
          You&apos;re always in control and can change these later.
        </p>
        <PermissionCardView
          title="Allow Talvero to insert spoken text"
          text={
            <>
              <p>This lets Talvero place your spoken words exactly where your cursor is.</p>
              {!marks.accessibility && insertionNote && <p className="mt-1">{insertionNote}</p>}
            </>
          }
          granted={marks.accessibility}
          open={card === 1}
          onOpen={() => setCard(1)}
          onAllow={allowInsertion}
        />
        <PermissionCardView
          title="Allow microphone access"
          text="Talvero only uses your microphone when you actively start dictating."
          granted={marks.microphone}
          open={card === 2}
          onOpen={() => setCard(2)}
          onAllow={allowMicrophone}
        />
        {error && (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        )}
      </div>
    </StepsLayout>
  );
}
