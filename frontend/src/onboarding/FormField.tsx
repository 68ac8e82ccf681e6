import type { InputHTMLAttributes, ReactNode } from "react";
import { FOCUS_RING, cx } from "../components";

interface FormFieldProps extends InputHTMLAttributes<HTMLInputElement> {
  id: string;
  label: string;
  error?: string;
  /** Shown inside the field's right edge, such as a show-password button. */
  trailing?: ReactNode;
}

// A labelled text field of the onboarding forms with its message underneath.
export function FormField({ id, label, error, trailing, ...input }: FormFieldProps) {
  const messageId = `${id}-message`;
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <div className="relative">
        <input
          id={id}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? messageId : undefined}
          className={cx("w-full rounded-lg border border-border bg-white px-3 py-2 text-sm outline-none", FOCUS_RING)}
          {...input}
        />
        {trailing && <div className="absolute inset-y-0 right-2 flex items-center">{trailing}</div>}
      </div>
      {error && (
        <p id={messageId} className="text-xs text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}
