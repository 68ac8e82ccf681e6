import type { ButtonHTMLAttributes } from "react";
import { cx } from "./cx";
import { FOCUS_RING, FOCUS_RING_ON_BLUE } from "./focusRing";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "link" | "destructive";

const VARIANTS: Record<ButtonVariant, string> = {
  primary: "bg-primary text-primary-foreground hover:bg-tlv-blue-600",
  secondary: "border border-border bg-card text-foreground hover:bg-muted",
  ghost: "text-foreground hover:bg-muted",
  link: "px-0 text-tlv-blue-600 underline-offset-4 hover:underline",
  destructive: "bg-destructive text-destructive-foreground hover:opacity-90",
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
}

export function Button({ variant = "primary", className, type = "button", ...props }: ButtonProps) {
  return (
    <button
      type={type}
      className={cx(
        "inline-flex items-center justify-center gap-2 rounded-md px-4 py-2 text-sm font-medium transition-colors",
        variant === "primary" ? FOCUS_RING_ON_BLUE : FOCUS_RING,
        "disabled:pointer-events-none disabled:opacity-50",
        VARIANTS[variant],
        className,
      )}
      {...props}
    />
  );
}
