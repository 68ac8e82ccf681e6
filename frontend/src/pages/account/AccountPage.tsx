import { useState, type ReactNode } from "react";
import { toast } from "../../components/toast";
import { Button } from "../../components";
import { useMainState } from "../../shell/MainState";
import { displayAddress, failureText } from "./accountRules";
import { ResetAppDialog } from "./ResetAppDialog";

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3">
      <h2 className="text-lg font-semibold text-tlv-black">{title}</h2>
      <div className="flex items-center justify-between gap-4 rounded-xl border border-border bg-card p-5">{children}</div>
    </section>
  );
}

export function AccountPage() {
  const { api, authState, setAuthState, goTo, requestSignIn } = useMainState();
  const [resetOpen, setResetOpen] = useState(false);
  const signedIn = authState?.authenticated === true;

  const logOut = async () => {
    try {
      if (!api) throw new Error("Native API not available");
      const answer = await api.logout();
      setAuthState(answer?.authState ?? (await api.getAuthState()));
      goTo("home");
      toast("Signed out");
    } catch (error) {
      console.error("Sign out failed:", error);
      toast.error("Sign out failed", { description: failureText(error) || "Please try again." });
    }
  };

  return (
    <div className="flex flex-col gap-10 p-8">
      <h1 className="text-2xl font-semibold text-tlv-black">Account</h1>

      <Section title="Profile">
        {signedIn ? (
          <div className="min-w-0">
            <p className="text-sm text-muted-foreground">Signed in as</p>
            <p className="truncate text-sm font-semibold text-tlv-black">{displayAddress(authState)}</p>
          </div>
        ) : (
          <p className="text-sm text-muted-foreground">Not signed in</p>
        )}
        {signedIn ? (
          <Button variant="secondary" onClick={() => void logOut()}>
            Log out
          </Button>
        ) : (
          <Button onClick={requestSignIn}>Sign in</Button>
        )}
      </Section>

      <Section title="Data & Privacy">
        <div className="min-w-0">
          <h3 className="text-sm font-semibold text-tlv-black">Reset app</h3>
          <p className="mt-1 text-sm text-muted-foreground">Permanently delete saved data and reset the app.</p>
        </div>
        <Button variant="destructive" onClick={() => setResetOpen(true)}>
          Reset App
        </Button>
      </Section>
      <ResetAppDialog open={resetOpen} onOpenChange={setResetOpen} />
    </div>
  );
}
