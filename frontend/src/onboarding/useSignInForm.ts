import { useEffect, useRef, useState, type FormEvent } from "react";
import type { SignInAnswer } from "../native/types";
import { profileValues } from "./progress";
import { missingFields, signInFailure, type FieldName, type FormErrors, type FormMode } from "./signInErrors";
import type { StepProps } from "./stepProps";

const withoutSpaces = (text: string) => text.replace(/\s/g, "");
const noErrors: FormErrors = { fields: {} };

// Where the step starts: a known user logs in, a new one signs up.
// Remembered credentials win over what the onboarding values say later.
function useFormMode(signedInBefore: boolean | undefined, typed: { email: string; password: string }) {
  const [mode, setMode] = useState<FormMode>(signedInBefore ? "Login" : "Signup");
  const filledFromMemory = useRef(false);
  const latestTyped = useRef(typed);
  latestTyped.current = typed;

  useEffect(() => {
    if (filledFromMemory.current) return;
    if (signedInBefore === false) setMode("Signup");
    else if (signedInBefore === true && !latestTyped.current.email && !latestTyped.current.password) setMode("Login");
  }, [signedInBefore]);

  return { mode, setMode, filledFromMemory };
}

/** The sign-in step's form: its fields, its errors, and the sign-in or sign-up it sends. */
export function useSignInForm({ api, currentStep, goToStep, saveValues, savedValues, onComplete }: StepProps) {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [remember, setRemember] = useState(false);
  const [termsAccepted, setTermsAccepted] = useState(false);
  const [errors, setErrors] = useState<FormErrors>(noErrors);
  const [note, setNote] = useState<string>();
  const [busy, setBusy] = useState(false);
  const { mode, setMode, filledFromMemory } = useFormMode(savedValues.hasSignedInBefore, { email, password });

  useEffect(() => {
    if (!api) return;
    let cancelled = false;
    api
      .loadRememberMe()
      .then((remembered) => {
        if (cancelled || remembered?.enabled !== true || typeof remembered.email !== "string" || !remembered.email) {
          return;
        }
        filledFromMemory.current = true;
        setEmail(remembered.email);
        if (typeof remembered.password === "string") setPassword(remembered.password);
        setRemember(true);
        setMode("Login");
      })
      .catch((error: unknown) => console.error("Failed to load remembered sign-in:", error));
    return () => {
      cancelled = true;
    };
  }, [api, filledFromMemory, setMode]);

  const typedInto = (field: FieldName) => {
    setErrors((current) => ({ ...current, fields: { ...current.fields, [field]: undefined } }));
    setNote(undefined);
  };

  // After a successful answer: remember the login if asked, then finish
  // onboarding or go on where the profile left off.
  const finish = async (answer: SignInAnswer) => {
    if (mode === "Login") {
      await api
        ?.saveRememberMe(remember ? { enabled: true, email, password } : { enabled: false })
        .catch((error: unknown) => console.error("Failed to save remembered sign-in:", error));
    }
    const profile = answer.authState?.profile;
    saveValues?.({ formType: mode, email, ...profileValues(profile) });
    if (answer.authState?.needsOnboarding !== true) {
      await api?.onboardingComplete();
      onComplete?.();
      return;
    }
    const completed = typeof profile?.completed_step === "number" ? profile.completed_step : 0;
    goToStep(Math.max(currentStep + 1, completed + 1));
  };

  const send = async (): Promise<SignInAnswer | null | undefined> => {
    const credentials = { email, password };
    try {
      return await (mode === "Login" ? api?.login(credentials) : api?.signup(credentials));
    } catch (error) {
      console.error("Sign-in failed:", error);
      return undefined;
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const missing = missingFields(mode, { email, password, termsAccepted });
    if (Object.keys(missing).length > 0) {
      setErrors({ fields: missing });
      return;
    }
    setErrors(noErrors);
    setNote(undefined);
    setBusy(true);
    try {
      const answer = await send();
      if (answer?.success !== true) {
        setErrors(signInFailure(mode, answer));
        return;
      }
      await finish(answer);
    } catch (error) {
      console.error("Failed to finish signing in:", error);
    } finally {
      setBusy(false);
    }
  };

  return {
    mode,
    email,
    password,
    remember,
    termsAccepted,
    errors,
    note,
    busy,
    submit,
    setRemember,
    typeEmail(text: string) {
      setEmail(withoutSpaces(text));
      typedInto("email");
    },
    typePassword(text: string) {
      setPassword(text);
      typedInto("password");
    },
    acceptTerms(accepted: boolean) {
      setTermsAccepted(accepted);
      typedInto("terms");
    },
    switchMode() {
      setMode(mode === "Login" ? "Signup" : "Login");
      setErrors(noErrors);
    },
    // The failed sign-in's message no longer applies once a reset is on its way.
    resetSent(text: string) {
      setErrors((current) => ({ ...current, form: undefined }));
      setNote(text);
    },
  };
}
