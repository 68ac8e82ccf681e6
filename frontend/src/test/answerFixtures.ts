// Assistant answers for the rendering tests: hostile ones, each small enough
// to have passed a plain length bound yet costly to parse or lay out, and
// ordinary long ones that must still render as Markdown.

const sentence = (n: number) =>
  `Sentence ${n} explains the **main point** with a \`detail\`, a [source](https://example.com/${n}) and _some_ care. `;

function prose(length: number): string {
  const paragraphs: string[] = [];
  let size = 0;
  for (let n = 0; size < length; n++) {
    const paragraph = Array.from({ length: 5 }, (_, k) => sentence(n * 5 + k)).join("");
    paragraphs.push(paragraph);
    size += paragraph.length + 2;
  }
  return paragraphs.join("\n\n");
}

function table(rows: number, columns: number): string {
  const row = (cells: string[]) => `| ${cells.join(" | ")} |`;
  const lines = [row(Array.from({ length: columns }, (_, c) => `Column ${c + 1}`)), row(Array(columns).fill("---"))];
  for (let r = 0; r < rows; r++) lines.push(row(Array.from({ length: columns }, (_, c) => `r${r}c${c}`)));
  return lines.join("\n");
}

const codeBlock = (n: number) =>
  ["```ts", ...Array.from({ length: 20 }, (_, k) => `const value${n}_${k} = compute(${k}); // step ${k}`), "```"].join("\n");

function mixed(length: number): string {
  const parts: string[] = [];
  let size = 0;
  for (let n = 0; size < length; n++) {
    const part = [
      `## Section ${n + 1}`,
      prose(600),
      Array.from({ length: 6 }, (_, k) => `- item ${k} with **bold** text`).join("\n"),
      codeBlock(n),
      n % 5 === 0 ? table(12, 3) : "> A quoted remark.",
    ].join("\n\n");
    parts.push(part);
    size += part.length + 2;
  }
  return parts.join("\n\n");
}

// Code answers: marks such as `_ [ ] *` in code pair with nothing.
const pythonAnswer = [
  "Here is a script that does it:",
  "```python",
  ...Array.from({ length: 120 }, (_, k) => `    total_${k} = sum(row[${k}] * weights[${k}] for row in rows)  # *args, **kwargs, [x]`),
  "```",
  "Run it with `python3 script.py`; the **first** argument is the input file.",
].join("\n");
const dictBlock = [
  "```python",
  "SETTINGS = {",
  ...Array.from({ length: 258 }, (_, k) => `    "option_${k}": [${k}, "value_${k}", {"on": True}],`),
  "}",
  "```",
].join("\n");

/** Answers that rendering as Markdown would stall the page with; they show as plain text. */
export const hostileAnswers: Record<string, string> = {
  "an 8 KB table header of 300 columns over 3,500 lines": `|${"a|".repeat(300)}\n|${"-|".repeat(300)}\n${"x\n".repeat(3_500)}`,
  "a 4 KB table header of 100 columns over 2,000 lines": `|${"a|".repeat(100)}\n|${"-|".repeat(100)}\n${"x\n".repeat(2_000)}`,
  "backtick runs": "`a".repeat(5_000),
  "emphasis marks in one paragraph": "*a".repeat(5_000),
  "links without an end": "[a](".repeat(2_500),
  "50,000 characters of bare mail addresses": "a@b.c ".repeat(8_333),
  "50,000 nested block quotes": `${">".repeat(50_000)} hi`,
};

/** Answers that render as Markdown within the bounds, though they are costly to lay out as one text. */
export const costlyLayoutAnswers: Record<string, string> = {
  "unclosed processing instructions": "<?".repeat(5_000),
  "unclosed comments": "<!--".repeat(2_500),
  "unclosed declarations": "<!A".repeat(3_333),
  "a letter under 9,998 combining marks": `a${"\u0301".repeat(9_998)}`,
  "bare mail addresses": "a@b.c ".repeat(1_666),
  "bare web addresses": "www.a.com ".repeat(1_000),
  "lists nested by indentation": Array.from({ length: 500 }, (_, line) => `${" ".repeat(line % 40)}- a`).join("\n"),
};

/** Ordinary long answers: all render as Markdown. */
export const ordinaryLongAnswers: Record<string, string> = {
  "10,360 characters of prose": prose(10_360),
  "a 260-row table of 3 columns": table(260, 3),
  "a 500-row table of 3 columns": table(500, 3),
  "a list of 400 items": Array.from({ length: 400 }, (_, k) => `${k + 1}. Step ${k + 1}: do **this** then \`that\``).join("\n"),
  "ten code blocks": Array.from({ length: 10 }, (_, n) => codeBlock(n)).join("\n\nAnd then:\n\n"),
  "a 9 KB answer with a 120-line Python block": pythonAnswer,
  "260 lines of a dict literal in a fence": dictBlock,
  "50,000 characters of sections, lists, code and tables": mixed(50_000),
};

/**
 * Ordinary shapes whose parse takes seconds (the parser slows with the items
 * of a nested list): they must never hold the page while they are parsed.
 */
export const slowToParseAnswers: Record<string, string> = {
  "a 4,000-item two-level list": Array.from({ length: 4_000 }, (_, k) => (k % 2 ? `  - detail ${k}` : `- point ${k} x`)).join(
    "\n",
  ),
  "a 50 KB three-level outline": Array.from({ length: 1_700 }, (_, k) => `${"  ".repeat(k % 3)}- topic ${k} of the outline`).join(
    "\n",
  ),
};
