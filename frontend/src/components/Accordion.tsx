import type { ComponentProps } from "react";
import { ChevronDown } from "lucide-react";
import { Accordion as Primitive } from "radix-ui";
import { cx } from "./cx";

export const Accordion = Primitive.Root;

export function AccordionItem({ className, ...props }: ComponentProps<typeof Primitive.Item>) {
  return <Primitive.Item className={cx("border-b border-border", className)} {...props} />;
}

export function AccordionTrigger({ className, children, ...props }: ComponentProps<typeof Primitive.Trigger>) {
  return (
    <Primitive.Header className="flex">
      <Primitive.Trigger
        className={cx(
          "group flex flex-1 items-center justify-between py-4 text-left text-sm font-medium hover:underline",
          className,
        )}
        {...props}
      >
        {children}
        <ChevronDown className="size-4 shrink-0 transition-transform group-data-[state=open]:rotate-180" />
      </Primitive.Trigger>
    </Primitive.Header>
  );
}

export function AccordionContent({ className, children, ...props }: ComponentProps<typeof Primitive.Content>) {
  return (
    <Primitive.Content className="overflow-hidden text-sm" {...props}>
      <div className={cx("pb-4", className)}>{children}</div>
    </Primitive.Content>
  );
}
