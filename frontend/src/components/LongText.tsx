import { Fragment, useState } from "react";

// The browser lays out every character it is given, so a text of megabytes
// (a spoken answer, a history entry) is shown a part at a time: the first
// `LONG_TEXT_PART` characters, and a "More" button that adds the next part.
// The whole text stays reachable; only what is shown costs layout.
export const LONG_TEXT_PART = 50_000;

// A long run without spaces (thousands of ">") takes the browser seconds to
// lay out; explicit break chances every few characters inside such a run make
// it quick and leave the copied text as it was. Text with spaces gets none.
const BREAK_EVERY = 64;
const LONG_RUN = `\\S{${BREAK_EVERY + 1},}`;
const HAS_LONG_RUN = new RegExp(LONG_RUN);

// A base character followed by thousands of combining marks takes the text
// shaper seconds to place; past this many marks in a row the rest of the run
// is not shown (copying takes the whole text from the data, not the page).
export const MAX_COMBINING_RUN = 16;
const COMBINING_RUN = new RegExp(`(\\p{M}{${MAX_COMBINING_RUN}})\\p{M}+`, "gu");

/** The text as it is laid out: overlong runs of combining marks cut short. */
export function shownText(text: string): string {
  return text.replace(COMBINING_RUN, "$1");
}

function isHighSurrogate(code: number) {
  return code >= 0xd800 && code <= 0xdbff;
}

/** Where a part of at most `size` units starting at `at` ends, never between the halves of a pair. */
function partEnd(text: string, at: number, size: number): number {
  let end = Math.min(at + size, text.length);
  if (end < text.length && end - at > 1 && isHighSurrogate(text.charCodeAt(end - 1))) end--;
  return end;
}

/** The first `size` UTF-16 units of `text`, never ending between the halves of a pair. */
export function textStart(text: string, size: number): string {
  return text.slice(0, partEnd(text, 0, size));
}

// Graphemes: a flag, an emoji joined by ZWJ or a letter with its marks is
// never cut in two.
const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/** Where a long run is cut: after every `BREAK_EVERY` units or fewer, at grapheme boundaries only. */
function runCuts(text: string, start: number, end: number): number[] {
  const cuts: number[] = [];
  let partStart = start;
  let last = start;
  for (const { index } of graphemes.segment(text.slice(start, end))) {
    const at = start + index;
    if (at - partStart > BREAK_EVERY && last > partStart) {
      cuts.push(last);
      partStart = last;
    }
    last = at;
  }
  if (end - partStart > BREAK_EVERY && last > partStart) cuts.push(last);
  return cuts;
}

/**
 * The text in pieces, with a place where a line may break between each two:
 * only inside runs without spaces too long to lay out quickly.
 */
export function breakChunks(text: string): string[] {
  const chunks: string[] = [];
  let from = 0;
  for (const run of text.matchAll(new RegExp(LONG_RUN, "g"))) {
    for (const cut of runCuts(text, run.index, run.index + run[0].length)) {
      chunks.push(text.slice(from, cut));
      from = cut;
    }
  }
  chunks.push(text.slice(from));
  return chunks;
}

/** True when the text holds a run without spaces too long to lay out quickly. */
export function hasLongRun(text: string): boolean {
  return HAS_LONG_RUN.test(text);
}

function BrokenText({ text }: { text: string }) {
  return breakChunks(text).map((chunk, index) => (
    <Fragment key={index}>
      {index > 0 && <wbr />}
      {chunk}
    </Fragment>
  ));
}

/**
 * A plain text of any length with its line breaks kept, laid out a part at a
 * time. `className` styles the paragraph; `moreClassName` the button that
 * shows the next part, labelled `moreLabel`.
 */
export function LongText({
  text,
  className = "",
  moreClassName = "",
  part = LONG_TEXT_PART,
  moreLabel = "More",
}: {
  text: string;
  className?: string;
  moreClassName?: string;
  part?: number;
  moreLabel?: string;
}) {
  const [shownParts, setShownParts] = useState(1);
  const end = partEnd(text, 0, shownParts * part);
  return (
    <>
      <p className={`whitespace-pre-wrap ${className}`} data-testid="long-text">
        <BrokenText text={shownText(text.slice(0, end))} />
      </p>
      {end < text.length && (
        <button
          type="button"
          className={`self-start text-xs font-medium underline underline-offset-4 ${moreClassName}`}
          onClick={() => setShownParts(shownParts + 1)}
        >
          {moreLabel}
        </button>
      )}
    </>
  );
}
