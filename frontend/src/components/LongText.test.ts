import { describe, expect, it } from "vitest";
import { breakChunks } from "./LongText";

const graphemesOf = (text: string) => [...new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text)].map((s) => s.segment);

describe("break chances", () => {
  it.each([
    ["prose", "word ".repeat(2_000)],
    ["a run of 64 characters", `a ${"b".repeat(64)} c`],
  ])("%s gets none", (_, text) => {
    expect(breakChunks(text)).toEqual([text]);
  });

  const flag = "\u{1F1E9}\u{1F1EA}"; // two regional indicators, one flag
  const family = "\u{1F468}\u200D\u{1F469}\u200D\u{1F467}"; // joined by ZWJ
  const accented = "e\u0301\u0302";
  it.each([
    ["letters", `before ${"x".repeat(1_000)} after`],
    ["flags", `say! ${flag.repeat(300)}!`],
    ["ZWJ emoji", `x${family.repeat(200)}`],
    ["letters with marks", `${accented.repeat(300)} then words`],
    ["mixed", `${"a".repeat(63)}${flag}${family}${"b".repeat(100)}`],
  ])("fall only inside the long run of %s, between graphemes, at most 64 units apart", (_, text) => {
    const chunks = breakChunks(text);
    expect(chunks.join("")).toBe(text);
    expect(chunks.length).toBeGreaterThan(1);
    const whole = new Set(graphemesOf(text));
    for (const [index, chunk] of chunks.entries()) {
      // Each piece is made of whole graphemes of the text.
      for (const grapheme of graphemesOf(chunk)) expect(whole.has(grapheme)).toBe(true);
      // A cut is never next to a space: spaces are break chances of their own.
      if (index > 0) expect(chunk[0]).not.toMatch(/\s/);
      if (index < chunks.length - 1) expect(chunk.at(-1)).not.toMatch(/\s/);
      const runs = chunk.split(/\s+/);
      if (index > 0) expect(runs[0].length).toBeLessThanOrEqual(64);
      if (index < chunks.length - 1) expect(runs.at(-1)!.length).toBeLessThanOrEqual(64);
    }
  });
});
