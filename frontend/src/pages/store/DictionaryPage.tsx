import { useState, type ReactNode } from "react";
import { Cloud, Trash2 } from "lucide-react";
import { Button, FOCUS_RING, cx } from "../../components";
import { useMainState } from "../../shell/MainState";
import { AddWordDialog } from "./AddWordDialog";

function WordRow({ children, onDelete }: { children: ReactNode; onDelete(): void }) {
  return (
    <li className="group flex items-center justify-between gap-3 rounded-lg px-3 py-2 hover:bg-muted">
      {/* A long word without spaces wraps at any point instead of widening the card. */}
      <span className="flex min-w-0 flex-wrap items-center gap-2 text-sm [overflow-wrap:anywhere]">{children}</span>
      <button
        type="button"
        aria-label="Delete"
        onClick={onDelete}
        className={cx(
          "shrink-0 rounded-sm text-muted-foreground opacity-0 group-hover:opacity-100 hover:text-destructive focus-visible:opacity-100",
          FOCUS_RING,
        )}
      >
        <Trash2 className="size-4" />
      </button>
    </li>
  );
}

const Label = ({ children }: { children: string }) => (
  <span className="rounded bg-muted px-1.5 py-0.5 text-xs text-muted-foreground">{children}</span>
);

export function DictionaryPage() {
  const { settings, saveSetting, cloudAvailable } = useMainState();
  const [adding, setAdding] = useState(false);
  const { dictionary, promptWords } = settings;
  const without = <T,>(list: T[], index: number) => list.filter((_, at) => at !== index);

  return (
    <div className="flex flex-col gap-6 p-8">
      <div className="flex items-center gap-3">
        <h1 className="text-2xl font-semibold text-tlv-black">Dictionary</h1>
        {cloudAvailable && settings.cloudBackupEnabled && (
          <span className="flex items-center gap-1.5 text-sm text-muted-foreground">
            <Cloud className="size-4" />
            Backed up in cloud
          </span>
        )}
      </div>

      <section className="rounded-xl border border-border bg-card p-6">
        <div className="flex items-start justify-between gap-4">
          <div>
            <h2 className="text-lg font-semibold">Your words</h2>
            <p className="text-sm text-muted-foreground">
              Add replacements for shortcuts or common mistakes, and add words you want Talvero to recognize
            </p>
          </div>
          <Button onClick={() => setAdding(true)}>Add word</Button>
        </div>

        {dictionary.length === 0 && promptWords.length === 0 ? (
          <p className="mt-6 text-sm text-muted-foreground">
            No words added yet. Add words to fix mistakes or improve recognition.
          </p>
        ) : (
          <ul className="mt-4 flex flex-col">
            {dictionary.map((entry, index) => (
              <WordRow key={`r${index}`} onDelete={() => void saveSetting("dictionary", without(dictionary, index))}>
                <span className="font-medium">{entry.from}</span>
                <Label>as</Label>
                <span>{entry.to}</span>
              </WordRow>
            ))}
            {promptWords.map((word, index) => (
              <WordRow key={`w${index}`} onDelete={() => void saveSetting("promptWords", without(promptWords, index))}>
                <span className="font-medium">{word}</span>
                <Label>listen</Label>
              </WordRow>
            ))}
          </ul>
        )}
      </section>

      <AddWordDialog open={adding} onOpenChange={setAdding} />
    </div>
  );
}
