import { Mic } from "lucide-react";
import { Button } from "../../components";
import { useMainState } from "../../shell/MainState";
import { MicrophoneAlert } from "../audio/MicrophoneAlert";
import { microphoneLabel } from "../audio/microphoneOptions";
import { HomeShortcutKeys } from "../shortcut/HomeShortcutKeys";
import { HistoryList } from "./history/EntryView";

const RECENT_COUNT = 5;

export function HomePage() {
  const { history, microphones, defaultMicrophone, settings, goTo } = useMainState();
  const count = history.length;
  const recent = history.slice(-RECENT_COUNT).reverse();
  const selected = typeof settings.selectedMicrophone === "string" ? settings.selectedMicrophone : null;

  return (
    <div className="flex flex-col gap-10 p-8">
      <header className="flex items-start justify-between gap-4">
        <h1 className="sr-only">Home</h1>
        <HomeShortcutKeys />
        <Button variant="link" onClick={() => goTo("history")}>
          {`${count} transcriptions`}
        </Button>
      </header>

      <MicrophoneAlert />

      <Button variant="ghost" className="self-start" onClick={() => goTo("settings")}>
        <Mic className="size-4" />
        {microphoneLabel(microphones, selected, defaultMicrophone)}
      </Button>

      <section className="flex flex-col gap-4">
        <h2 className="text-lg font-semibold">Recent activity</h2>
        <p className="text-xs font-semibold tracking-wide text-muted-foreground">TODAY</p>
        {count === 0 ? (
          <p className="text-sm text-muted-foreground">No transcriptions yet. Start recording to see your activity here.</p>
        ) : (
          <HistoryList items={recent} onHome />
        )}
        {count > RECENT_COUNT && (
          <Button variant="link" className="self-start" onClick={() => goTo("history")}>
            {`View all ${count} transcriptions`}
          </Button>
        )}
      </section>
    </div>
  );
}
