import type { CSSProperties } from "react";
import { Toaster } from "sonner";

// Toasts take the primary colours whatever the system theme; the theme still
// follows the system for the parts the colours below do not cover.
const toasterColours = {
  "--normal-bg": "hsl(var(--primary))",
  "--normal-text": "hsl(var(--primary-foreground))",
  "--normal-border": "hsl(var(--primary))",
} as CSSProperties;

export function AppToaster() {
  return (
    <Toaster
      position="bottom-right"
      visibleToasts={3}
      duration={4000}
      theme="system"
      style={toasterColours}
      toastOptions={{
        classNames: {
          toast: "shadow-lg",
          cancelButton: "!bg-muted !text-muted-foreground",
        },
      }}
    />
  );
}
