import { Switch as Primitive } from "radix-ui";
import { cx } from "./cx";
import { FOCUS_RING } from "./focusRing";

export interface SwitchProps {
  checked: boolean;
  onCheckedChange(checked: boolean): void;
  disabled?: boolean;
  id?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
}

export function Switch({ className, ...props }: SwitchProps & { className?: string }) {
  return (
    <Primitive.Root
      className={cx(
        "inline-flex h-6 w-11 shrink-0 cursor-pointer items-center rounded-full border-2 border-transparent transition-colors",
        FOCUS_RING,
        "disabled:cursor-not-allowed disabled:opacity-50",
        "data-[state=checked]:bg-tlv-blue-500 data-[state=unchecked]:bg-input",
        className,
      )}
      {...props}
    >
      <Primitive.Thumb className="pointer-events-none block size-5 rounded-full bg-tlv-pure-white shadow transition-transform data-[state=checked]:translate-x-5 data-[state=unchecked]:translate-x-0" />
    </Primitive.Root>
  );
}
