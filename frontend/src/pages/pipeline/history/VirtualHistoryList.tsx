import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { useCallback, useState } from "react";
import type { HistoryItem } from "../../../native/types";
import { EntryView } from "./EntryView";

// A history of any length is laid out only where it is seen: the entries in
// the scrolled view and a few on each side. Heights are measured once drawn;
// this is the guess for an entry not yet drawn (a one-line dictation).
const ESTIMATED_ENTRY_HEIGHT = 76;
const ENTRY_GAP = 16;
const ENTRIES_BEYOND_VIEW = 4;

/**
 * Every entry, newest first, in the scrolling element `scroller`. The entry
 * that holds the keyboard focus stays laid out while scrolled away, so Tab
 * goes on from it.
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
