import { MicOff } from "lucide-react";
import { toast } from "../../components/toast";
import { toastIfSettingsFail } from "../../components/settingsLinkToast";
import { Button } from "../../components";
import { useMainState } from "../../shell/MainState";
import { useMicrophoneAlert } from "./useMicrophoneAlert";

// The Home page's card for a microphone that cannot record, with the ways out.
export function MicrophoneAlert({ showError }: { showError?: (text: string) => void }) {
  const { api } = useMainState();
  const { alert, dismiss } = useMicrophoneAlert(showError);
  if (!alert) return null;

  const log = (what: string) => (error: unknown) => console.error(what, error);
  const retry = () => {
    dismiss();
    api?.retryRecording().catch((error: unknown) => {
      console.error("Failed to retry recording:", error);
      toast.error("Recording failed", { description: "Please check your microphone settings" });
    });
  };

  return (
    <div role="alert" data-kind={alert.kind} className="flex gap-4 rounded-xl border border-destructive/30 bg-destructive/5 p-5">
      <MicOff className="mt-0.5 size-5 shrink-0 text-destructive" />
      <div className="flex min-w-0 flex-col gap-3">
        <div>
          <p className="text-sm font-semibold text-tlv-black">{alert.title}</p>
          <p className="mt-1 text-sm text-tlv-black/75">{alert.message}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button onClick={() => toastIfSettingsFail(api?.openMicrophoneSettings())}>
            Open Microphone Settings
          </Button>
          <Button variant="secondary" onClick={retry}>
            Retry Recording
          </Button>
          <Button variant="secondary" onClick={() => api?.quitApp().catch(log("Failed to quit:"))}>
            Restart App
          </Button>
          <Button variant="ghost" onClick={dismiss}>
            Dismiss
          </Button>
        </div>
      </div>
    </div>
  );
}
