// The Markdown parser runs on the page's only thread, and its time grows
// steeply with nesting (a few thousand nested block quotes take minutes, then
// overflow the stack) and fast with the number of marks it has to pair up
// (emphasis, brackets, table cells, list items). An answer beyond these
// bounds is shown as plain text instead.
export const MARKDOWN_MAX_LENGTH = 10_000;
export const MARKDOWN_MAX_NESTING = 16;
export const MARKDOWN_MAX_MARKS = 1_000;

// One block quote or list marker at the start of a line (after the markers before it).
const CONTAINER_MARKER = /[ \t]*(?:>|(?:[-+*]|\d{1,9}[.)])(?=[ \t]|$))/y;
const INLINE_MARKS = /[*_~[\]|`]/g;

// Block quote and list markers that open a line, counted up to one past the bound.
function containerDepth(line: string): number {
  CONTAINER_MARKER.lastIndex = 0;
  let depth = 0;
  while (depth <= MARKDOWN_MAX_NESTING && CONTAINER_MARKER.exec(line)) depth++;
  return depth;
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

/** True when the text can be rendered as Markdown without stalling the page. */
export function fitsMarkdownBounds(text: string): boolean {
  if (text.length > MARKDOWN_MAX_LENGTH || bracketsTooDeep(text)) return false;
  let marks = text.match(INLINE_MARKS)?.length ?? 0;
  for (const line of text.split(/\r\n|\r|\n/)) {
    const depth = containerDepth(line);
    if (depth > MARKDOWN_MAX_NESTING) return false;
    marks += depth;
  }
  return marks <= MARKDOWN_MAX_MARKS;
}
