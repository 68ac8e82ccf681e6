import { toast } from "./toast";

/**
 * Follows the opening of a desktop settings page: where the desktop has none,
 * the native side answers why, and the user sees that in a toast rather than
 * a link that does nothing.
 */
export function toastIfSettingsFail(opening: Promise<unknown> | undefined) {
  opening?.catch((error: unknown) => {
    toast.error("Could not open settings", { description: typeof error === "string" ? error : String(error) });
  });
}
