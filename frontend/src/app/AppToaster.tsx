import type { CSSProperties } from "react";
import { Toaster } from "sonner";

// Toasts are blue with white text whatever the system theme, in the pages'
// font (the library brings its own stack). The blue is the primary's darker
// shade: white on it reads at more than 4.5:1, on the primary itself at 4:1.
// The theme still follows the system for the parts these do not cover.
const toasterStyle = {
  "--normal-bg": "rgb(58 92 230)", // tlv-blue-600
  "--normal-text": "hsl(var(--primary-foreground))",
  "--normal-border": "rgb(58 92 230)",
  fontFamily: "var(--font-sans)",
} as CSSProperties;

export function AppToaster() {
  return (
    <Toaster
      position="bottom-right"
      visibleToasts={3}
      duration={4000}
      theme="system"
      style={toasterStyle}
      toastOptions={{
        classNames: {
          toast: "shadow-lg",
          // The library's own description grey is unreadable on blue.
          description: "!text-[inherit]",
          cancelButton: "!bg-muted !text-muted-foreground",
        },
      }}
    />
  );
}
