import type { ReactNode } from "react";
import { Button, FOCUS_RING, cx } from "../../components";

/** What a form shows once sent: a heading, a line and a button that brings the form back. */
export function SentNotice({ title, again, onAgain, children }: {
  title: string;
  again: string;
  onAgain(): void;
  children: ReactNode;
}) {
  return (
    <div role="status" className="flex flex-col items-start gap-2 rounded-xl border border-border bg-card p-5">
      <p className="text-base font-semibold text-tlv-black">{title}</p>
      <p className="text-sm text-muted-foreground">{children}</p>
      <Button variant="secondary" onClick={onAgain}>
        {again}
      </Button>
    </div>
  );
}

/** A four-line text field with its label and required mark. */
export function RequiredText({ id, label, placeholder, value, disabled, onChange }: {
  id: string;
  label: string;
  placeholder: string;
  value: string;
  disabled: boolean;
  onChange(text: string): void;
}) {
  return (
    <div className="flex flex-col gap-2">
      <label htmlFor={id} className="text-sm font-medium text-tlv-black">
        {label} <span className="text-destructive">*</span>
      </label>
      <textarea
        id={id}
        rows={4}
        value={value}
        disabled={disabled}
        placeholder={placeholder}
        onChange={(event) => onChange(event.target.value)}
        className={cx("resize-none rounded-md border border-input bg-card px-3 py-2 text-sm", FOCUS_RING)}
      />
    </div>
  );
}

/** A tick box with its text beside it. */
export function TickBox({ checked, onChange, children }: {
  checked: boolean;
  onChange(checked: boolean): void;
  children: ReactNode;
}) {
  return (
    <label className="flex items-center gap-2 text-sm text-tlv-black">
      <input
        type="checkbox"
        checked={checked}
        onChange={(event) => onChange(event.target.checked)}
        className="size-4 accent-tlv-blue"
      />
      {children}
    </label>
  );
}
