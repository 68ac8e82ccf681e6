import type { ReactNode } from "react";

// One titled box of the page, with its control on the right.
export function SettingCard({
  title,
  subtitle,
  control,
  className = "",
  children,
}: {
  title: string;
  subtitle: string;
  control?: ReactNode;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <section className={`rounded-xl border border-border bg-white p-5 shadow-sm ${className}`}>
      <div className="flex items-start justify-between gap-4">
        <div>
          <h2 className="text-base font-semibold">{title}</h2>
          <p className="mt-1 text-sm text-muted-foreground">{subtitle}</p>
        </div>
        {control}
      </div>
      {children}
    </section>
  );
}
