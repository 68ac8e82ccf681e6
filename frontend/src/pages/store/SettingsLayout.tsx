import type { ReactNode } from "react";

export function SettingsSection({ title, line, children }: { title: string; line: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-4">
      <div>
        <h2 className="text-lg font-semibold text-tlv-black">{title}</h2>
        <p className="text-sm text-muted-foreground">{line}</p>
      </div>
      <div className="grid grid-cols-1 gap-4 xl:grid-cols-2">{children}</div>
    </section>
  );
}

/** One setting: its title and subtitle above its control; `id` names the control's label. */
export function SettingRow({
  id,
  title,
  subtitle,
  children,
  inline = false,
}: {
  id: string;
  title: string;
  subtitle: string;
  children: ReactNode;
  /** The control sits beside the texts (switches) rather than under them. */
  inline?: boolean;
}) {
  return (
    <div
      className={`rounded-xl border border-border bg-card p-5 ${inline ? "flex items-start justify-between gap-4" : "flex flex-col gap-3"}`}
    >
      <div className="min-w-0">
        <h3 id={`${id}-title`} className="text-sm font-semibold text-tlv-black">
          {title}
        </h3>
        <p className="mt-1 text-sm text-muted-foreground">{subtitle}</p>
      </div>
      {children}
    </div>
  );
}
