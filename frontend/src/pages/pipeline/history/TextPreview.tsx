import { useState } from "react";
import { cx } from "../../../components";

// The browser lays out every character it is given, and a history entry may
// hold a megabyte of text. An entry therefore shows its text a part at a
// time: the first part, and a "Show more" button that adds the next one, so
// the whole text stays reachable while only what is shown costs layout.
export const TEXT_PART = 20_000;

// A closed entry shows two lines; this many characters fill them at any width.
export const CLAMPED_PART = 1_000;

/** The first `size` UTF-16 units of `text`, never ending between the halves of a pair. */
export function textStart(text: string, size: number): string {
  if (text.length <= size) return text;
  const last = text.charCodeAt(size - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? size - 1 : size);
}

/** A plain text with its line breaks kept, laid out a part at a time. */
export function TextPreview({ text, className, part = TEXT_PART }: { text: string; className?: string; part?: number }) {
  const [parts, setParts] = useState(1);
  const shown = textStart(text, parts * part);
  return (
    <>
      <p className={cx("whitespace-pre-wrap break-words", className)}>{shown}</p>
      {shown.length < text.length && (
        <button
          type="button"
          onClick={() => setParts(parts + 1)}
          className="self-start text-xs font-medium underline underline-offset-4"
        >
          Show more
        </button>
      )}
    </>
  );
}
