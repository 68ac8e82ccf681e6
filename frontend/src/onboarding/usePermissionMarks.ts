import { useCallback, useEffect, useState } from "react";
import { toastIfSettingsFail } from "../components/settingsLinkToast";
import { accessibilityGranted, microphoneGranted, type PermissionMarks } from "./permissions";
import type { StepProps } from "./stepProps";

/**
 * Which permissions are granted, as the onboarding values remember them and
 * as the native side answers each time the window comes back; and the two
 * requests the permissions step makes.
 */
export function usePermissionMarks({ api, saveValues, savedValues }: Pick<StepProps, "api" | "saveValues" | "savedValues">) {
  const [marks, setMarks] = useState<PermissionMarks>({
    accessibility: savedValues.accessibilityAccess === true,
    microphone: savedValues.microphoneAccess === true,
  });
  const [insertionNote, setInsertionNote] = useState("");

  const mark = useCallback(
    (changed: Partial<PermissionMarks>) => {
      setMarks((current) => ({ ...current, ...changed }));
      saveValues?.({
        ...(changed.accessibility === undefined ? {} : { accessibilityAccess: changed.accessibility }),
        ...(changed.microphone === undefined ? {} : { microphoneAccess: changed.microphone }),
      });
    },
    [saveValues],
  );

  const noteInsertion = (status: unknown) => {
    const message = (status as { message?: unknown } | null)?.message;
    setInsertionNote(typeof message === "string" ? message : "");
  };

  const recheck = useCallback(async () => {
    if (!api) return;
    try {
      const [accessibility, microphone] = await Promise.all([api.getAccessibilityStatus(), api.getMicrophoneStatus()]);
      noteInsertion(accessibility);
      mark({ accessibility: accessibilityGranted(accessibility), microphone: microphoneGranted(microphone) });
    } catch (failure) {
      console.error("Failed to check permissions:", failure);
    }
  }, [api, mark]);

  useEffect(() => {
    void recheck();
    const onVisible = () => {
      if (document.visibilityState === "visible") void recheck();
    };
    const onFocus = () => void recheck();
    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [recheck]);

  const allowInsertion = async () => {
    try {
      let status = await api?.getAccessibilityStatus();
      if (!accessibilityGranted(status)) {
        await api?.requestAccessibilityPermission();
        status = await api?.getAccessibilityStatus();
      }
      noteInsertion(status);
      mark({ accessibility: accessibilityGranted(status) });
    } catch (failure) {
      console.error("Failed to check text insertion:", failure);
      mark({ accessibility: false });
    }
  };

  const allowMicrophone = async () => {
    try {
      const status = await api?.getMicrophoneStatus();
      if (microphoneGranted(status)) {
        mark({ microphone: true });
        return;
      }
      toastIfSettingsFail(api?.openMicrophoneSettings());
    } catch (failure) {
      console.error("Failed to check microphone access:", failure);
    }
  };

  return { marks, insertionNote, allowInsertion, allowMicrophone };
}
