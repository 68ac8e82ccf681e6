import { Check, ChevronDown } from "lucide-react";
import { Select as Primitive } from "radix-ui";
import { cx } from "./cx";
import { FOCUS_RING } from "./focusRing";

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectProps {
  value: string;
  options: SelectOption[];
  onValueChange(value: string): void;
  /** Heading of the option group, when the options form one. */
  groupLabel?: string;
  disabled?: boolean;
  id?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  className?: string;
}

export function Select({ value, options, onValueChange, groupLabel, disabled, className, ...labels }: SelectProps) {
  const items = options.map((option) => (
    <Primitive.Item
      key={option.value}
      value={option.value}
      className="relative flex cursor-default items-center rounded-sm py-1.5 pr-2 pl-8 text-sm outline-none select-none data-[highlighted]:bg-tlv-blue-50 data-[highlighted]:text-tlv-blue-700"
    >
      <Primitive.ItemIndicator className="absolute left-2 inline-flex items-center">
        <Check className="size-4" />
      </Primitive.ItemIndicator>
      <Primitive.ItemText>{option.label}</Primitive.ItemText>
    </Primitive.Item>
  ));
  return (
    <Primitive.Root value={value} onValueChange={onValueChange} disabled={disabled}>
      <Primitive.Trigger
        className={cx(
          "inline-flex h-10 w-full items-center justify-between gap-2 rounded-md border border-input bg-card px-3 text-sm",
          FOCUS_RING,
          "disabled:cursor-not-allowed disabled:opacity-50",
          className,
        )}
        {...labels}
      >
        <Primitive.Value />
        <Primitive.Icon>
          <ChevronDown className="size-4 opacity-60" />
        </Primitive.Icon>
      </Primitive.Trigger>
      <Primitive.Portal>
        <Primitive.Content
          position="popper"
          sideOffset={4}
          className="z-50 max-h-80 min-w-[var(--radix-select-trigger-width)] overflow-hidden rounded-md border border-border bg-popover text-popover-foreground shadow-md data-[state=open]:animate-in"
        >
          <Primitive.Viewport className="p-1">
            {groupLabel ? (
              <Primitive.Group>
                <Primitive.Label className="px-2 py-1.5 text-xs font-semibold text-muted-foreground">
                  {groupLabel}
                </Primitive.Label>
                {items}
              </Primitive.Group>
            ) : (
              items
            )}
          </Primitive.Viewport>
        </Primitive.Content>
      </Primitive.Portal>
    </Primitive.Root>
  );
}
