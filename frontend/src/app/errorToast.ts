import { toast } from "sonner";

// Error toasts share one identity, so a new one replaces the one shown.
export const ERROR_TOAST_ID = "error";

export function showErrorToast(description: string) {
  toast.error("Error", { id: ERROR_TOAST_ID, description });
}
