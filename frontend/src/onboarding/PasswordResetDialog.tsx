import { useState, type FormEvent } from "react";
import { X } from "lucide-react";
import { Dialog as Primitive } from "radix-ui";
import { Button } from "../components";
import type { NativeAPI } from "../native/nativeApi";
import { FormField } from "./FormField";

const RESET_FAILED = "Could not process password reset.";
const RESET_SENT = "If an account exists for that email, a reset link has been sent.";

interface PasswordResetDialogProps {
  api?: NativeAPI;
  initialEmail: string;
  onClose(): void;
  /** Called with the quiet note to show under the sign-in form. */
  onSent(note: string): void;
}

const textOf = (value: unknown) => (typeof value === "string" && value !== "" ? value : undefined);

export function PasswordResetDialog({ api, initialEmail, onClose, onSent }: PasswordResetDialogProps) {
  const [email, setEmail] = useState(initialEmail);
  const [emailError, setEmailError] = useState<string>();
  const [error, setError] = useState<string>();
  const [sending, setSending] = useState(false);

  const send = async (event: FormEvent) => {
    event.preventDefault();
    if (!email.trim()) {
      setEmailError("Enter your email first");
      return;
    }
    setSending(true);
    setError(undefined);
    try {
      const answer = (await api?.requestPasswordReset(email.trim())) as { success?: unknown; message?: unknown } | null;
      if (answer?.success !== true) {
        setError(textOf(answer?.message) ?? RESET_FAILED);
        return;
      }
      onSent(textOf(answer.message) ?? RESET_SENT);
      onClose();
    } catch (thrown) {
      setError(textOf(thrown instanceof Error ? thrown.message : thrown) ?? RESET_FAILED);
    } finally {
      setSending(false);
    }
  };

  return (
    <Primitive.Root open onOpenChange={(open) => !open && onClose()}>
      <Primitive.Portal>
        <Primitive.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Primitive.Content className="fixed top-1/2 left-1/2 z-50 w-full max-w-md -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-card p-6 shadow-lg">
          <Primitive.Title className="text-lg font-semibold">Reset password</Primitive.Title>
          <Primitive.Description className="mt-1 mb-4 text-sm text-muted-foreground">
            Enter your email and we&apos;ll send you a reset link.
          </Primitive.Description>
          <form onSubmit={send} className="flex flex-col gap-4" noValidate>
            <FormField
              id="reset-email"
              label="Email"
              type="email"
              value={email}
              error={emailError}
              onChange={(event) => {
                setEmail(event.target.value.replace(/\s/g, ""));
                setEmailError(undefined);
              }}
            />
            <Button type="submit" disabled={sending}>
              {sending ? "Sending reset email..." : "Send reset email"}
            </Button>
            {error && <p className="text-sm text-destructive">{error}</p>}
          </form>
          <Primitive.Close
            aria-label="Close password reset modal"
            className="absolute top-4 right-4 rounded-sm text-muted-foreground hover:text-foreground"
          >
            <X className="size-4" />
          </Primitive.Close>
        </Primitive.Content>
      </Primitive.Portal>
    </Primitive.Root>
  );
}
