// The Markdown parser's time grows steeply with nesting and with the number
// of emphasis delimiters (a few thousand nested block quotes take minutes and
// then overflow the stack), and it runs on the page's only thread. An answer
// beyond these bounds is shown as plain text instead.
export const MARKDOWN_MAX_LENGTH = 10_000;
export const MARKDOWN_MAX_NESTING = 16;
export const MARKDOWN_MAX_EMPHASIS_RUNS = 500;

// One block quote or list marker at the start of a line (after the markers before it).
const CONTAINER_MARKER = /[ \t]*(?:>|(?:[-+*]|\d{1,9}[.)])(?=[ \t]|$))/y;

function containersTooDeep(line: string): boolean {
  CONTAINER_MARKER.lastIndex = 0;
  for (let depth = 0; CONTAINER_MARKER.exec(line); depth++) {
    if (depth >= MARKDOWN_MAX_NESTING) return true;
  }
  return false;
}

function bracketsTooDeep(text: string): boolean {
  let depth = 0;
  for (let at = 0; at < text.length; at++) {
    const char = text[at];
    if (char === "\\") at++;
    else if (char === "[" && ++depth > MARKDOWN_MAX_NESTING) return true;
    else if (char === "]") depth = Math.max(0, depth - 1);
  }
  return false;
}

// Runs of one of the emphasis and strike-through characters.
function emphasisRuns(text: string): number {
  let runs = 0;
  for (let at = 0; at < text.length; at++) {
    const char = text[at];
    if ((char === "*" || char === "_" || char === "~") && text[at - 1] !== char) runs++;
  }
  return runs;
}

/** True when the text can be rendered as Markdown without stalling the page. */
export function fitsMarkdownBounds(text: string): boolean {
  if (text.length > MARKDOWN_MAX_LENGTH) return false;
  if (emphasisRuns(text) > MARKDOWN_MAX_EMPHASIS_RUNS) return false;
  if (bracketsTooDeep(text)) return false;
  return !text.split(/\r\n|\r|\n/).some(containersTooDeep);
}
