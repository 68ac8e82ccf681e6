import { memo, useCallback, useRef, useState, type ReactNode } from "react";
import { Cloud, Trash2 } from "lucide-react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Button, FOCUS_RING, cx } from "../../components";
import { useMainState } from "../../shell/MainState";
import { AddWordDialog } from "./AddWordDialog";

// A list of any length is laid out only where it is seen: the rows in the
// scrolled view and a few on each side. Heights are measured once drawn;
// this is the guess for a row not yet drawn (one line).
const ESTIMATED_ROW_HEIGHT = 36;
const ROWS_BEYOND_VIEW = 8;

function WordRow({ children, onDelete }: { children: ReactNode; onDelete(): void }) {
  return (
    <div className="group flex items-center justify-between gap-3 rounded-lg px-3 py-2 hover:bg-muted">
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
    </div>
  );
}

const Label = ({ children }: { children: string }) => (
  <span className="rounded bg-muted px-1.5 py-0.5 text-xs text-muted-foreground">{children}</span>
);

type RowKind = "replacement" | "word";

// One row; drawn again only when its own content or position changes.
const DictionaryRow = memo(function DictionaryRow({
  kind,
  index,
  first,
  second,
  onDelete,
}: {
  kind: RowKind;
  index: number;
  first: string;
  second?: string;
  onDelete(kind: RowKind, index: number): void;
}) {
  return (
    <WordRow onDelete={() => onDelete(kind, index)}>
      <span className="font-medium">{first}</span>
      <Label>{kind === "replacement" ? "as" : "listen"}</Label>
      {kind === "replacement" && <span>{second}</span>}
    </WordRow>
  );
});

// The replacements, then the words to listen for, in stored order.
function WordList({ scroller }: { scroller: HTMLElement | null }) {
  const { settings, saveSetting } = useMainState();
  const { dictionary, promptWords } = settings;
  const lists = useRef({ dictionary, promptWords });
  lists.current = { dictionary, promptWords };
  const [list, setList] = useState<HTMLUListElement | null>(null);

  // Deleting removes the entry at that position of the list as it is now.
  const remove = useCallback(
    (kind: RowKind, index: number) => {
      const without = <T,>(items: T[]) => items.filter((_, at) => at !== index);
      const { dictionary: entries, promptWords: words } = lists.current;
      if (kind === "replacement") void saveSetting("dictionary", without(entries));
      else void saveSetting("promptWords", without(words));
    },
    [saveSetting],
  );

  const virtualizer = useVirtualizer({
    count: dictionary.length + promptWords.length,
    getScrollElement: () => scroller,
    estimateSize: () => ESTIMATED_ROW_HEIGHT,
    overscan: ROWS_BEYOND_VIEW,
    scrollMargin: list?.offsetTop ?? 0,
  });

  return (
    <ul ref={setList} className="relative mt-4" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((row) => {
        const replacement = row.index < dictionary.length;
        const index = replacement ? row.index : row.index - dictionary.length;
        return (
          <li
            key={row.key}
            data-index={row.index}
            ref={virtualizer.measureElement}
            className="absolute top-0 left-0 w-full"
            style={{ transform: `translateY(${row.start - virtualizer.options.scrollMargin}px)` }}
          >
            {replacement ? (
              <DictionaryRow
                kind="replacement"
                index={index}
                first={dictionary[index].from}
                second={dictionary[index].to}
                onDelete={remove}
              />
            ) : (
              <DictionaryRow kind="word" index={index} first={promptWords[index]} onDelete={remove} />
            )}
          </li>
        );
      })}
    </ul>
  );
}

export function DictionaryPage() {
  const { settings, cloudAvailable } = useMainState();
  const [adding, setAdding] = useState(false);
  // Held in state: the list measures its view once the element exists.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const { dictionary, promptWords } = settings;

  return (
    <div ref={setScroller} className="relative h-full overflow-y-auto">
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
            <WordList scroller={scroller} />
          )}
        </section>

        <AddWordDialog open={adding} onOpenChange={setAdding} />
      </div>
    </div>
  );
}
