import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { useCallback, useEffect, useState, type FocusEvent } from "react";
import type { HistoryItem } from "../../../native/types";
import { EntryView } from "./EntryView";

// A history of any length is laid out only where it is seen: the entries in
// the scrolled view and a few on each side. Heights are measured once drawn;
// this is the guess for an entry not yet drawn (a one-line dictation).
const ESTIMATED_ENTRY_HEIGHT = 76;
const ENTRY_GAP = 16;
const ENTRIES_BEYOND_VIEW = 4;

// Keys typed into a field are the field's.
function typedIntoField(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName));
}

/**
 * Every entry, newest first, in the scrolling element `scroller`. The entry
 * that holds the keyboard focus stays laid out while scrolled away, so Tab
 * goes on from it. End and Home go to the last and the first entry: the
 * browser's own would stop where the estimated heights end.
 */
export function VirtualHistoryList({
  items,
  scroller,
}: {
  items: HistoryItem[];
  scroller: HTMLElement | null;
}) {
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const focused = focusedId === null ? -1 : items.findIndex((item) => item.id === focusedId);
  const rangeExtractor = useCallback(
    (range: Range) => {
      const shown = defaultRangeExtractor(range);
      if (focused < 0 || shown.includes(focused)) return shown;
      return [...shown, focused].sort((a, b) => a - b);
    },
    [focused],
  );
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller,
    estimateSize: () => ESTIMATED_ENTRY_HEIGHT,
    getItemKey: (index) => items[index].id,
    gap: ENTRY_GAP,
    overscan: ENTRIES_BEYOND_VIEW,
    rangeExtractor,
  });

  useEffect(() => {
    if (!scroller) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "End" && event.key !== "Home") return;
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || typedIntoField(event.target)) return;
      const target = event.target instanceof Node ? event.target : null;
      if (target !== scroller.ownerDocument.body && !scroller.contains(target)) return;
      event.preventDefault();
      if (event.key === "End") virtualizer.scrollToEnd();
      else virtualizer.scrollToIndex(0, { align: "start" });
    };
    const page = scroller.ownerDocument;
    page.addEventListener("keydown", onKey);
    return () => page.removeEventListener("keydown", onKey);
  }, [scroller, virtualizer]);

  // Focus that leaves an entry for somewhere outside it lets the entry go.
  const onBlur = (event: FocusEvent<HTMLLIElement>) => {
    const next = event.relatedTarget;
    if (!(next instanceof Node && event.currentTarget.contains(next))) setFocusedId(null);
  };

  return (
    <ul className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((row) => {
        const item = items[row.index];
        return (
          <li
            key={row.key}
            data-index={row.index}
            ref={virtualizer.measureElement}
            onFocus={() => setFocusedId(item.id)}
            onBlur={onBlur}
            className="absolute top-0 left-0 w-full"
            style={{ transform: `translateY(${row.start}px)` }}
          >
            <EntryView item={item} onHome={false} />
          </li>
        );
      })}
    </ul>
  );
}
