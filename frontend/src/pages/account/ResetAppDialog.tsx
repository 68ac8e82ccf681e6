import { useState } from "react";
import { toast } from "../../components/toast";
import { Button, Dialog, FOCUS_RING, cx, DialogContent, DialogDescription, DialogTitle } from "../../components";
import { useMainState } from "../../shell/MainState";
import { failureText, isResetConfirmed } from "./accountRules";

// The confirmation of the app reset: the typed phrase arms the button; on
// success the window takes the fresh settings and account state and shows Home.
export function ResetAppDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  const { api, replaceSettings, setAuthState, clearShownHistory, goTo } = useMainState();
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);

  const close = () => {
    setTyped("");
    onOpenChange(false);
  };

  const reset = async () => {
    setBusy(true);
    try {
      if (!api) throw new Error("Native API not available");
      const answer = await api.resetAppToFreshStart();
      if (answer?.success !== true) throw new Error(answer?.error || "Please try again.");
      replaceSettings(answer.settings);
      setAuthState(answer.authState ?? (await api.getAuthState()));
      clearShownHistory();
      close();
      goTo("home");
      toast("App reset", { description: "Local auth, settings, and history were cleared." });
    } catch (error) {
      console.error("Failed to reset app:", error);
      toast.error("Failed to reset app", { description: failureText(error) || "Please try again." });
      close();
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : !busy && close())}>
      <DialogContent className="flex flex-col gap-4">
        <DialogTitle>Reset App</DialogTitle>
        <DialogDescription>Permanently delete saved data and reset the app.</DialogDescription>
        <input
          autoFocus
          aria-label="Confirmation"
          value={typed}
          disabled={busy}
          onChange={(event) => setTyped(event.target.value)}
          placeholder="Type reset app to confirm"
          className={cx("h-10 rounded-md border border-input bg-card px-3 text-sm", FOCUS_RING)}
        />
        <div className="flex justify-end gap-2">
          <Button variant="secondary" disabled={busy} onClick={close}>
            Cancel
          </Button>
          <Button variant="destructive" disabled={busy || !isResetConfirmed(typed)} onClick={() => void reset()}>
            {busy ? "Resetting..." : "Reset App"}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
