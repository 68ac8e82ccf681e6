import type { UpdaterStatus } from "../native/types";

export interface UpdateToast {
  title: string;
  description?: string;
  downloadUrl?: string;
}

// What the toaster shows for one "updater-status" event.
export function updateToast(status: UpdaterStatus): UpdateToast {
  switch (status.status) {
    case "checking":
      return { title: "Checking for updates..." };
    case "available":
      return {
        title: "Update available",
        description: status.message,
        downloadUrl: status.downloadUrl ? status.downloadUrl : undefined,
      };
    case "up-to-date":
      return { title: "You're up to date", description: status.message };
    default:
      return { title: "Update check failed", description: status.message };
  }
}
