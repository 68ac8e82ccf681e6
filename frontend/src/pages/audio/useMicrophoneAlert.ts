import { useCallback, useEffect, useRef, useState } from "react";
import { showErrorToast } from "../../components/errorToast";
import { useMainState } from "../../shell/MainState";
import { currentMicrophoneName } from "../../shell/microphones";
import {
  alertAfterStatusChange,
  alertForStatus,
  onProcessingError,
  onRecordingError,
  onTranscriptionEmpty,
  type AlertChange,
  type MicrophoneAlert,
  type TranscriptionEmpty,
} from "./microphoneAlertRules";

/**
 * The Home page's microphone alert: asked from the permission status at
 * first and whenever the sound system changes, and kept by the recording events. Texts that call for no card go to
 * `showError` (the window's error toast unless the page has its own place for them).
 */
export function useMicrophoneAlert(showError: (text: string) => void = showErrorToast) {
  const { api, microphones, settings, defaultMicrophone } = useMainState();
  const [alert, setAlert] = useState<MicrophoneAlert | undefined>(undefined);
  const selected = typeof settings.selectedMicrophone === "string" ? settings.selectedMicrophone : null;

  // The events name the microphone in use when they arrive, without subscribing again.
  const latest = useRef({ microphone: currentMicrophoneName(microphones, selected, defaultMicrophone), showError });
  latest.current = { microphone: currentMicrophoneName(microphones, selected, defaultMicrophone), showError };

  useEffect(() => {
    if (!api) return;
    let alive = true;
    const apply = (change: AlertChange) => {
      if (!alive) return;
      if (change.alert !== undefined) setAlert(change.alert ?? undefined);
      if (change.errorToast) latest.current.showError(change.errorToast);
    };
    const text = (payload: unknown) => (typeof payload === "string" ? payload : "");

    api.getMicrophoneStatus().then(
      (status) => {
        if (status?.supported === true) apply({ alert: alertForStatus(status.status, status.message) ?? null });
      },
      (error: unknown) => console.error("Failed to get microphone status:", error),
    );
    // The sound system changed: its status replaces a card that came from a status.
    const askAgain = () =>
      api.getMicrophoneStatus().then(
        (status) => {
          if (alive && status?.supported === true)
            setAlert((current) => alertAfterStatusChange(current, status.status, status.message));
        },
        (error: unknown) => console.error("Failed to get microphone status:", error),
      );
    const clear = () => apply({ alert: null });
    const subscriptions = [
      api.onMicrophonesChanged(() => void askAgain()),
      api.onRecordingPreparing(clear),
      api.onRecordingStarted(clear),
      api.onRecordingError((payload) => apply(onRecordingError(text(payload), latest.current.microphone))),
      api.onTranscriptionEmpty((payload) =>
        apply(onTranscriptionEmpty((payload ?? {}) as TranscriptionEmpty, latest.current.microphone)),
      ),
      api.onProcessingError((payload) => apply(onProcessingError(text(payload), latest.current.microphone))),
    ];
    return () => {
      alive = false;
      for (const end of subscriptions) end();
    };
  }, [api]);

  const dismiss = useCallback(() => setAlert(undefined), []);
  return { alert, dismiss };
}
