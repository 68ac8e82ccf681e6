import { Suspense, lazy, useCallback, useEffect, useState } from "react";
import { getNativeAPI } from "../native/getNativeAPI";
import { useNativeAPI } from "../native/useNativeAPI";
import { FIRST_STEP, LAST_STEP, nextOnboardingStep } from "../onboarding/nextOnboardingStep";
import type { OnboardingValues } from "../onboarding/progress";
import { STEP_MODULES } from "../onboarding/steps";
import { OverlayPage } from "../overlay/OverlayPage";
import { AppToaster } from "./AppToaster";
import { LoadingPlaceholder } from "./LoadingPlaceholder";
import { bootFrame } from "./boot";
import { useUpdateToasts } from "./useUpdateToasts";
import { requestedView, type View } from "./views";

const MainWindowNew = lazy(() => import("../shell/MainWindowNew"));

const blankScreen = <div className="h-screen bg-tlv-brand-white" />;

function Frame({ requested }: { requested: View | undefined }) {
  const [view, setView] = useState<View | undefined>(undefined);
  const [step, setStep] = useState(FIRST_STEP);
  const [savedValues, setSavedValues] = useState<OnboardingValues>({});

  useEffect(() => {
    let cancelled = false;
    bootFrame(getNativeAPI(), requested).then((result) => {
      if (cancelled) return;
      if (result.step !== undefined) setStep(result.step);
      if (result.savedValues) setSavedValues(result.savedValues);
      setView(result.view);
    });
    return () => {
      cancelled = true;
    };
  }, [requested]);

  const onSignInRequired = useCallback((restartAtSignIn: boolean) => {
    if (restartAtSignIn) setStep(FIRST_STEP);
    setView("onboarding");
  }, []);
  const showMain = useCallback(() => setView("main"), []);
  const goToStep = useCallback((target: number) => setStep((current) => nextOnboardingStep(target, current)), []);
  const saveValues = useCallback(
    (values: Partial<OnboardingValues>) => setSavedValues((current) => ({ ...current, ...values })),
    [],
  );

  if (view === undefined) {
    return <LoadingPlaceholder />;
  }

  let content = <MainWindowNew onSignInRequired={onSignInRequired} />;
  if (view === "onboarding" && step >= FIRST_STEP && step <= LAST_STEP) {
    const Step = STEP_MODULES[step];
    content = (
      <Step
        api={getNativeAPI()}
        currentStep={step}
        goToStep={goToStep}
        saveValues={step === LAST_STEP ? undefined : saveValues}
        savedValues={savedValues}
        onComplete={step === FIRST_STEP || step === LAST_STEP ? showMain : undefined}
      />
    );
  }
  return (
    <>
      <Suspense fallback={blankScreen}>{content}</Suspense>
      <AppToaster />
    </>
  );
}

export function Root() {
  const [requested] = useState(() => requestedView(window.location.search, window.location.hash));
  useUpdateToasts(useNativeAPI());
  if (requested === "recording") {
    return <OverlayPage />;
  }
  return <Frame requested={requested} />;
}
