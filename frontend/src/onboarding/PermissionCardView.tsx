import type { ReactNode } from "react";
import { Button, cx } from "../components";

interface CardProps {
  title: string;
  text: ReactNode;
  granted: boolean;
  open: boolean;
  onOpen(): void;
  onAllow(): void;
}

/** One permission: its title and state, its text while open, and a button asking for it. */
export function PermissionCardView({ title, text, granted, open, onOpen, onAllow }: CardProps) {
  return (
    <section
      aria-label={title}
      onClick={onOpen}
      className={cx("rounded-xl border bg-white p-5", open ? "border-tlv-blue" : "border-border")}
    >
      <div className="flex items-center justify-between gap-4">
        <h2 className="font-semibold">{title}</h2>
        <Button
          variant={granted ? "secondary" : "primary"}
          disabled={granted}
          onClick={(event) => {
            event.stopPropagation();
            onAllow();
          }}
        >
          {granted ? "Granted" : "Allow"}
        </Button>
      </div>
      {open && <div className="mt-2 text-sm text-tlv-black/70">{text}</div>}
    </section>
  );
}
