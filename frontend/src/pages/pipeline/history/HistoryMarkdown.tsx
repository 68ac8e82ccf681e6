import type { MouseEvent } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import type { NativeAPI } from "../../../native/nativeApi";

/**
 * An assistant answer of the history as GitHub-flavoured Markdown. Raw HTML
 * stays text (react-markdown without an HTML plugin), and a link goes to the
 * desktop through the opener: the window itself never navigates.
 */
export function HistoryMarkdown({ api, text }: { api: NativeAPI | undefined; text: string }) {
  const open = (event: MouseEvent<HTMLAnchorElement>, href: string | undefined) => {
    event.preventDefault();
    if (!href) return;
    api?.openExternalUrl(href).catch((error: unknown) => console.error("Failed to open link:", error));
  };
  const components: Components = {
    a: ({ href, children }) => (
      <a href={href} onClick={(event) => open(event, href)} className="underline">
        {children}
      </a>
    ),
  };
  return (
    <div className="flex flex-col gap-2 break-words [&_ol]:list-decimal [&_ol]:pl-5 [&_ul]:list-disc [&_ul]:pl-5">
      <Markdown remarkPlugins={[remarkGfm]} components={components}>
        {text}
      </Markdown>
    </div>
  );
}
