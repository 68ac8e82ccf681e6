import type { Nodes, Root } from "mdast";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import { unified } from "unified";

// Rendering what the Markdown parser builds costs the browser in proportion
// to the tree, not to the text: an 8 KB table header of 300 columns over
// 3,500 lines makes a million cells, while 50,000 characters of prose make a
// few thousand nodes. So an answer is rendered as Markdown when what
// rendering it will cost stays within these bounds, measured first on the
// text where the parser's own work grows faster than the text (nesting,
// delimiters to pair up within one block, table cells), then on the parsed
// tree. Beyond them it shows as plain text. The parse itself runs in a
// worker under a time budget (markdownParser.ts); these checks keep the
// short answers parsed on the page's thread cheap, and skip parsing what
// would be refused anyway.

/** The parser's work grows with the text: past this many characters it is not parsed at all. */
export const MARKDOWN_MAX_LENGTH = 64_000;
/** Block quotes, lists and brackets inside one another: the parser recurses and slows steeply. */
export const MARKDOWN_MAX_NESTING = 16;
/** Emphasis, strike-through, bracket and backtick marks in one run of text (a paragraph, an item, a cell; not in fenced code, where nothing pairs): pairing them is quadratic. */
export const MARKDOWN_MAX_MARKS = 1_000;
/** Table cells, rows times the header's columns, as the browser lays them out. */
export const MARKDOWN_MAX_TABLE_CELLS = 10_000;
/** Nodes of the parsed tree: elements and texts the page creates and lays out. */
export const MARKDOWN_MAX_NODES = 10_000;

// One block quote or list marker at the start of a line (after the markers before it).
const CONTAINER_MARKER = /[ \t]*(?:>|(?:[-+*]|\d{1,9}[.)])(?=[ \t]|$))/y;
const INLINE_MARK = /[*_~[\]`]/g;
// Where a bare address may become a link: a link node and its text each.
const AUTOLINK_START = /@|www\.|https?:\/\//g;
const BLANK_LINE = /^[ \t]*$/;
// A line that starts a new run of inline text: a heading, a list item or a block quote.
const NEW_INLINE_RUN = /^[ \t]*(?:#{1,6}[ \t]|>|(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$))/;
const DELIMITER_CELL = /^[ \t]*:?-+:?[ \t]*$/;
// A code fence, also inside a list item or a block quote: its marks and, for a closing fence, nothing after them.
const CODE_FENCE = /^[ \t>]*(`{3,}|~{3,})(.*)$/;

// Tells, line by line, which lines are inside fenced code (the fences included).
function fencedCode() {
  let open = "";
  return (line: string): boolean => {
    const fence = CODE_FENCE.exec(line);
    if (!open) {
      if (fence && !(fence[1][0] === "`" && fence[2].includes("`"))) open = fence[1];
      return open !== "";
    }
    if (fence && fence[1][0] === open[0] && fence[1].length >= open.length && fence[2].trim() === "") open = "";
    return true;
  };
}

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

// The columns of a table's delimiter row ("| --- | :-: |"), or 0 for any other line.
function delimiterColumns(line: string): number {
  if (!line.includes("|") || !line.includes("-")) return 0;
  const cells = line.trim().replace(/^\|/, "").replace(/\|$/, "").split("|");
  return cells.every((cell) => DELIMITER_CELL.test(cell)) ? cells.length : 0;
}

/** What the text costs the parser, judged before parsing it. */
function parserWithinBounds(text: string): boolean {
  if (text.length > MARKDOWN_MAX_LENGTH || bracketsTooDeep(text)) return false;
  if (2 * (text.match(AUTOLINK_START)?.length ?? 0) > MARKDOWN_MAX_NODES) return false;
  let runMarks = 0;
  let tableColumns = 0;
  let tableCells = 0;
  let previousLine = "";
  const inFencedCode = fencedCode();
  for (const line of text.split(/\r\n|\r|\n/)) {
    if (inFencedCode(line)) {
      runMarks = 0;
      tableColumns = 0;
      previousLine = "";
      continue;
    }
    if (BLANK_LINE.test(line)) {
      runMarks = 0;
      tableColumns = 0;
      previousLine = "";
      continue;
    }
    if (containerDepth(line) > MARKDOWN_MAX_NESTING) return false;
    // Each table row and each new item, quote or heading pairs its marks on its own.
    if (tableColumns > 0 || NEW_INLINE_RUN.test(line)) runMarks = 0;
    runMarks += line.match(INLINE_MARK)?.length ?? 0;
    if (runMarks > MARKDOWN_MAX_MARKS) return false;
    if (tableColumns > 0) tableCells += tableColumns;
    else if (previousLine !== "") {
      // The header row and the rows after the delimiter row: as many cells each.
      tableColumns = delimiterColumns(line);
      tableCells += tableColumns;
    }
    if (tableCells > MARKDOWN_MAX_TABLE_CELLS) return false;
    previousLine = line;
  }
  return true;
}

const CONTAINERS = new Set(["blockquote", "list"]);

/** What rendering the parsed tree costs the browser: its nodes, nesting and table cells. */
function treeWithinBounds(tree: Root): boolean {
  let nodes = 0;
  let tableCells = 0;
  const pending: { node: Nodes; depth: number }[] = [{ node: tree, depth: 0 }];
  for (let next = pending.pop(); next; next = pending.pop()) {
    const { node } = next;
    const depth = next.depth + (CONTAINERS.has(node.type) ? 1 : 0);
    if (++nodes > MARKDOWN_MAX_NODES || depth > MARKDOWN_MAX_NESTING) return false;
    if (node.type === "table") {
      tableCells += node.children.length * (node.children[0]?.children.length ?? 0);
      if (tableCells > MARKDOWN_MAX_TABLE_CELLS) return false;
    }
    if ("children" in node) for (const child of node.children) pending.push({ node: child, depth });
  }
  return true;
}

const parser = unified().use(remarkParse).use(remarkGfm);

/**
 * The answer's Markdown tree (GitHub-flavoured) when rendering it stays
 * within the bounds above, or null when the answer is to show as plain text.
 */
export function parseWithinBounds(text: string): Root | null {
  if (!parserWithinBounds(text)) return null;
  const tree = parser.parse(text);
  return treeWithinBounds(tree) ? tree : null;
}
