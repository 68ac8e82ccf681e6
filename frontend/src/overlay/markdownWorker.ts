// Parses answers off the page's thread: each request is answered with the
// Markdown tree, or null when the answer is to show as plain text. Before
// parsing it says so, and the page gives the parse a time budget from then;
// a parse that runs past it ends with this worker.
import { parseWithinBounds } from "./markdownBounds";
import type { ParseReply, ParseRequest } from "./markdownParser";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ParseRequest>) => void) | null;
  postMessage(reply: ParseReply): void;
};

scope.onmessage = ({ data: { id, text } }) => {
  scope.postMessage({ id, started: true });
  let tree = null;
  try {
    tree = parseWithinBounds(text);
  } catch {
    // A shape the parser cannot take (its stack overflowed): plain text.
  }
  scope.postMessage({ id, tree });
};
