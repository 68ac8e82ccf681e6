import { useCallback, useEffect, useState, type ReactNode } from "react";
import { toastIfSettingsFail } from "../../components/settingsLinkToast";
import { Button, cx } from "../../components";
import {
  PERMISSIONS_MISSING,
  accessibilityGranted,
  microphoneGranted,
  openCardFor,
  permissionIllustration,
  type PermissionCard,
  type PermissionMarks,
} from "../permissions";
import { saveProfile } from "../saveProfile";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";

interface CardProps {
  title: string;
  text: ReactNode;
  granted: boolean;
  open: boolean;
  onOpen(): void;
  onAllow(): void;
}

function PermissionCardView({ title, text, granted, open, onOpen, onAllow }: CardProps) {
  return (
    <section
      aria-label={title}
      onClick={onOpen}
      className={cx("rounded-xl border bg-white p-5", open ? "border-tlv-blue" : "border-border")}
    >
      <div className="flex items-center justify-between gap-4">
        <h2 className="font-semibold">{title}</h2>
        <Button
          variant={granted ? "secondary" : "primary"}
          disabled={granted}
          onClick={(event) => {
            event.stopPropagation();
            onAllow();
          }}
        >
          {granted ? "Granted" : "Allow"}
        </Button>
      </div>
      {open && <div className="mt-2 text-sm text-tlv-black/70">{text}</div>}
    </section>
  );
}

export default function PermissionsSetup({ api, currentStep, goToStep, saveValues, savedValues }: StepProps) {
  const [marks, setMarks] = useState<PermissionMarks>({
    accessibility: savedValues.accessibilityAccess === true,
    microphone: savedValues.microphoneAccess === true,
  });
  const [card, setCard] = useState<PermissionCard>(() => openCardFor(marks));
  const [insertionNote, setInsertionNote] = useState("");
  const [error, setError] = useState("");

  const mark = useCallback(
    (changed: Partial<PermissionMarks>) => {
      setMarks((current) => ({ ...current, ...changed }));
      saveValues?.({
        ...(changed.accessibility === undefined ? {} : { accessibilityAccess: changed.accessibility }),
        ...(changed.microphone === undefined ? {} : { microphoneAccess: changed.microphone }),
      });
    },
    [saveValues],
  );

  // The open card follows each new state; a click may open another one.
  useEffect(() => {
    setCard(openCardFor(marks));
    if (marks.accessibility && marks.microphone) setError("");
  }, [marks]);

  const noteInsertion = (status: unknown) => {
    const message = (status as { message?: unknown } | null)?.message;
    setInsertionNote(typeof message === "string" ? message : "");
  };

  const recheck = useCallback(async () => {
    if (!api) return;
    try {
      const [accessibility, microphone] = await Promise.all([api.getAccessibilityStatus(), api.getMicrophoneStatus()]);
      noteInsertion(accessibility);
      mark({ accessibility: accessibilityGranted(accessibility), microphone: microphoneGranted(microphone) });
    } catch (failure) {
      console.error("Failed to check permissions:", failure);
    }
  }, [api, mark]);

  useEffect(() => {
    void recheck();
    const onVisible = () => {
      if (document.visibilityState === "visible") void recheck();
    };
    const onFocus = () => void recheck();
    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [recheck]);

  const allowInsertion = async () => {
    try {
      let status = await api?.getAccessibilityStatus();
      if (!accessibilityGranted(status)) {
        await api?.requestAccessibilityPermission();
        status = await api?.getAccessibilityStatus();
      }
      noteInsertion(status);
      mark({ accessibility: accessibilityGranted(status) });
    } catch (failure) {
      console.error("Failed to check text insertion:", failure);
      mark({ accessibility: false });
    }
  };

  const allowMicrophone = async () => {
    try {
      const status = await api?.getMicrophoneStatus();
      if (microphoneGranted(status)) {
        mark({ microphone: true });
        return;
      }
      toastIfSettingsFail(api?.openMicrophoneSettings());
    } catch (failure) {
      console.error("Failed to check microphone access:", failure);
    }
  };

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
