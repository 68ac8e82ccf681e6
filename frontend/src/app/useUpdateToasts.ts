import { useEffect } from "react";
import { toast } from "../components/toast";
import type { NativeAPI } from "../native/nativeApi";
import { updateToast } from "./updateToasts";

// Shows every update-check status as a toast for as long as the page lives.
export function useUpdateToasts(api: NativeAPI | undefined) {
  useEffect(() => {
    if (!api) {
      return;
    }
    // Ending this one subscription is the cleanup; other pages keep theirs.
    return api.onUpdaterStatus((status) => {
      const shown = updateToast(status);
      const url = shown.downloadUrl;
      toast(shown.title, {
        description: shown.description,
        action: url
          ? {
              label: "Download",
              onClick: () => {
                api.openExternalUrl(url).catch((error: unknown) => {
                  console.error("Failed to open the download page:", error);
                });
              },
            }
          : undefined,
      });
    });
  }, [api]);
}
