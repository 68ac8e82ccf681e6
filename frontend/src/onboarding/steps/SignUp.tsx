import { useEffect, useRef, useState, type FormEvent } from "react";
import { Eye, EyeOff } from "lucide-react";
import { Button } from "../../components";
import type { AuthState } from "../../native/types";
import { FormField } from "../FormField";
import { ILLUSTRATIONS } from "../illustrations";
import { TERMS_URL } from "../links";
import { PasswordResetDialog } from "../PasswordResetDialog";
import { profileValues } from "../progress";
import { missingFields, signInFailure, type FieldName, type FormErrors, type FormMode } from "../signInErrors";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";

interface AuthAnswer {
  success?: unknown;
  message?: unknown;
  authState?: AuthState | null;
}

interface RememberMe {
  enabled?: unknown;
  email?: unknown;
  password?: unknown;
}

const withoutSpaces = (text: string) => text.replace(/\s/g, "");
const noErrors: FormErrors = { fields: {} };

export default function SignUp({ api, currentStep, goToStep, saveValues, savedValues, onComplete }: StepProps) {
  const signedInBefore = savedValues.hasSignedInBefore;
  const [mode, setMode] = useState<FormMode>(signedInBefore ? "Login" : "Signup");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [remember, setRemember] = useState(false);
  const [termsAccepted, setTermsAccepted] = useState(false);
  const [errors, setErrors] = useState<FormErrors>(noErrors);
  const [note, setNote] = useState<string>();
  const [busy, setBusy] = useState(false);
  const [resetOpen, setResetOpen] = useState(false);
  // Remembered credentials win over what the onboarding values say later.
  const filledFromMemory = useRef(false);
  const typed = useRef({ email, password });
  typed.current = { email, password };

  useEffect(() => {
    if (filledFromMemory.current) return;
    if (signedInBefore === false) setMode("Signup");
    else if (signedInBefore === true && !typed.current.email && !typed.current.password) setMode("Login");
  }, [signedInBefore]);

  useEffect(() => {
    if (!api) return;
    let cancelled = false;
    api
      .loadRememberMe()
      .then((answer) => {
        const remembered = answer as RememberMe | null;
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
  }, [api]);

  const typedInto = (field: FieldName) => {
    setErrors((current) => ({ ...current, fields: { ...current.fields, [field]: undefined } }));
    setNote(undefined);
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
      const credentials = { email, password };
      let answer: AuthAnswer | null | undefined;
      try {
        answer = (await (mode === "Login" ? api?.login(credentials) : api?.signup(credentials))) as AuthAnswer | null;
      } catch (error) {
        console.error("Sign-in failed:", error);
        answer = undefined;
      }
      if (answer?.success !== true) {
        setErrors(signInFailure(mode, answer));
        return;
      }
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
    } catch (error) {
      console.error("Failed to finish signing in:", error);
    } finally {
      setBusy(false);
    }
  };

  const login = mode === "Login";
  return (
    <StepsLayout step={currentStep} illustration={ILLUSTRATIONS.signIn}>
      {/* Fills the step's height with the form at its top, so the form stays
          in place while field messages come and go. */}
      <div className="mx-auto w-full max-w-sm flex-1">
        <h1 className="text-3xl font-semibold">Get started with Talvero 👋</h1>
        <p className="mt-2 mb-6 text-sm text-tlv-black/70">
          {login ? "Log in using the form below" : "Sign up using the form below"}
        </p>
        <form onSubmit={submit} className="flex flex-col gap-4" noValidate>
          <FormField
            id="sign-in-email"
            label="Email"
            type="email"
            autoComplete="email"
            placeholder="name@example.com"
            value={email}
            error={errors.fields.email}
            onChange={(event) => {
              setEmail(withoutSpaces(event.target.value));
              typedInto("email");
            }}
          />
          <FormField
            id="sign-in-password"
            label="Password"
            type={showPassword ? "text" : "password"}
            autoComplete={login ? "current-password" : "new-password"}
            value={password}
            error={errors.fields.password}
            onChange={(event) => {
              setPassword(event.target.value);
              typedInto("password");
            }}
            trailing={
              <button
                type="button"
                aria-label={showPassword ? "Hide password" : "Show password"}
                onClick={() => setShowPassword((shown) => !shown)}
                className="rounded p-1 text-tlv-black/60 hover:text-tlv-black"
              >
                {showPassword ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
              </button>
            }
          />
          {login ? (
            <div className="flex items-center justify-between text-sm">
              <label className="flex items-center gap-2">
                <input type="checkbox" checked={remember} onChange={(event) => setRemember(event.target.checked)} />
                Remember Me
              </label>
              <Button variant="link" onClick={() => setResetOpen(true)}>
                Forgot password?
              </Button>
            </div>
          ) : (
            <div className="flex flex-col gap-1 text-sm">
              <div className="flex flex-wrap items-center gap-x-1">
                <label className="flex items-center gap-2">
                  <input
                    type="checkbox"
                    checked={termsAccepted}
                    aria-invalid={errors.fields.terms ? true : undefined}
                    onChange={(event) => {
                      setTermsAccepted(event.target.checked);
                      typedInto("terms");
                    }}
                  />
                  By continuing, you are agreeing to Talvero&apos;s
                </label>
                <Button
                  variant="link"
                  className="py-0"
                  onClick={() => {
                    api?.openExternalUrl(TERMS_URL).catch((error: unknown) => {
                      console.error("Failed to open the terms of service:", error);
                    });
                  }}
                >
                  Terms of Service
                </Button>
              </div>
              {errors.fields.terms && <p className="text-xs text-destructive">{errors.fields.terms}</p>}
            </div>
          )}
          <Button type="submit" disabled={busy}>
            {busy ? "Processing..." : login ? "Login" : "Sign up"}
          </Button>
          {errors.form && (
            <p role="alert" className="text-sm text-destructive">
              {errors.form}
            </p>
          )}
          {note && <p className="text-sm text-tlv-black/60">{note}</p>}
        </form>
        <p className="mt-6 text-center text-sm">
          {login ? "Don't have an account? " : "Already have an account? "}
          <Button
            variant="link"
            onClick={() => {
              setMode(login ? "Signup" : "Login");
              setErrors(noErrors);
            }}
          >
            {login ? "Sign up" : "Log in"}
          </Button>
        </p>
      </div>
      {resetOpen && (
        <PasswordResetDialog
          api={api}
          initialEmail={email}
          onClose={() => setResetOpen(false)}
          onSent={(text) => {
            // The failed sign-in's message no longer applies once a reset is on its way.
            setErrors((current) => ({ ...current, form: undefined }));
            setNote(text);
          }}
        />
      )}
    </StepsLayout>
  );
}
