import { useState } from "react";
import { useMainState } from "../../shell/MainState";
import { VirtualHistoryList } from "./history/VirtualHistoryList";

function Badge({ children }: { children: string }) {
  return <span className="rounded-full bg-tlv-blue-50 px-3 py-1 text-xs font-medium text-tlv-blue-700">{children}</span>;
}

export function TranscriptionsPage() {
  const { history, cloudAvailable, settings } = useMainState();
  // Held in state: the list measures its view once the element exists.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  return (
    <div className="flex h-full flex-col">
      <header className="flex flex-wrap items-center gap-3 p-8">
        <h1 className="text-2xl font-semibold text-tlv-black">Transcriptions</h1>
        {cloudAvailable && settings.cloudBackupEnabled && <Badge>Backed up in cloud</Badge>}
        <Badge>{`${history.length} items`}</Badge>
      </header>
      <div ref={setScroller} className="min-h-0 flex-1 overflow-y-auto px-8 pb-8">
        {history.length === 0 ? (
          <div className="flex flex-col gap-1 text-center">
            <p className="font-medium">No transcriptions yet</p>
            <p className="text-sm text-muted-foreground">Start recording to see your transcription history here.</p>
          </div>
        ) : (
          <VirtualHistoryList items={[...history].reverse()} scroller={scroller} />
        )}
      </div>
    </div>
  );
}
