import type { ComponentProps } from "react";
import { Tabs as Primitive } from "radix-ui";
import { cx } from "./cx";
import { FOCUS_RING } from "./focusRing";

export const Tabs = Primitive.Root;

export function TabsList({ className, ...props }: ComponentProps<typeof Primitive.List>) {
  return (
    <Primitive.List className={cx("inline-flex rounded-lg bg-muted p-1 text-muted-foreground", className)} {...props} />
  );
}

export function TabsTrigger({ className, ...props }: ComponentProps<typeof Primitive.Trigger>) {
  return (
    <Primitive.Trigger
      className={cx(
        "rounded-md px-3 py-1.5 text-sm font-medium transition-colors",
        FOCUS_RING,
        "data-[state=active]:bg-card data-[state=active]:text-foreground data-[state=active]:shadow-sm",
        className,
      )}
      {...props}
    />
  );
}

export function TabsContent({ className, ...props }: ComponentProps<typeof Primitive.Content>) {
  return <Primitive.Content className={cx("mt-4 focus-visible:outline-none", className)} {...props} />;
}
