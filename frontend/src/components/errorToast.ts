import { toast } from "./toast";

// Error toasts share one identity, so a new one replaces the one shown.
export const ERROR_TOAST_ID = "error";

// The description is often a backend's text, of any size: the toast shows its start.
export function showErrorToast(description: string) {
  toast.error("Error", { id: ERROR_TOAST_ID, description });
}
