import { useEffect, useState } from "react";
import { markdownParser, type MarkdownParser, type ParseResult } from "./markdownParser";

/** The answer's tree: undefined while it is being parsed, null to show it as plain text. */
export function useMarkdownTree(text: string, parser: MarkdownParser = markdownParser): ParseResult | undefined {
  const [parsed, setParsed] = useState(() => ({ text, tree: parser.known(text) }));
  const current = parsed.text === text ? parsed.tree : parser.known(text);
  useEffect(() => {
    if (current !== undefined) return;
    let wanted = true;
    void parser.parse(text).then((tree) => {
      if (wanted) setParsed({ text, tree });
    });
    return () => {
      wanted = false;
    };
  }, [parser, text, current]);
  return current;
}
