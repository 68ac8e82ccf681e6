import { useState } from "react";
import { Eye, EyeOff } from "lucide-react";
import { Button } from "../../components";
import { FormField } from "../FormField";
import { ILLUSTRATIONS } from "../illustrations";
import { TERMS_URL } from "../links";
import { PasswordResetDialog } from "../PasswordResetDialog";
import type { StepProps } from "../stepProps";
import { StepsLayout } from "../stepsLayout";
import { useSignInForm } from "../useSignInForm";

export default function SignUp(props: StepProps) {
  const { api, currentStep } = props;
  const form = useSignInForm(props);
  const [showPassword, setShowPassword] = useState(false);
  const [resetOpen, setResetOpen] = useState(false);
  const { email, errors, note, busy } = form;

  const login = form.mode === "Login";
  return (
    <StepsLayout step={currentStep} illustration={ILLUSTRATIONS.signIn}>
      {/* Fills the step's height with the form at its top, so the form stays
          in place while field messages come and go. */}
      <div className="mx-auto w-full max-w-sm flex-1">
        <h1 className="text-3xl font-semibold">Get started with Talvero 👋</h1>
        <p className="mt-2 mb-6 text-sm text-tlv-black/70">
          {login ? "Log in using the form below" : "Sign up using the form below"}
        </p>
        <form onSubmit={form.submit} className="flex flex-col gap-4" noValidate>
          <FormField
            id="sign-in-email"
            label="Email"
            type="email"
            autoComplete="email"
            placeholder="name@example.com"
            value={email}
            error={errors.fields.email}
            onChange={(event) => form.typeEmail(event.target.value)}
          />
          <FormField
            id="sign-in-password"
            label="Password"
            type={showPassword ? "text" : "password"}
            autoComplete={login ? "current-password" : "new-password"}
            value={form.password}
            error={errors.fields.password}
            onChange={(event) => form.typePassword(event.target.value)}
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
                <input
                  type="checkbox"
                  checked={form.remember}
                  onChange={(event) => form.setRemember(event.target.checked)}
                />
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
                    checked={form.termsAccepted}
                    aria-invalid={errors.fields.terms ? true : undefined}
                    onChange={(event) => form.acceptTerms(event.target.checked)}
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
          {note && <p className="text-sm text-tlv-black/80">{note}</p>}
        </form>
        <p className="mt-6 text-center text-sm">
          {login ? "Don't have an account? " : "Already have an account? "}
          <Button variant="link" onClick={form.switchMode}>
            {login ? "Sign up" : "Log in"}
          </Button>
        </p>
      </div>
      {resetOpen && (
        <PasswordResetDialog
          api={api}
          initialEmail={email}
          onClose={() => setResetOpen(false)}
          onSent={form.resetSent}
        />
      )}
    </StepsLayout>
  );
}
