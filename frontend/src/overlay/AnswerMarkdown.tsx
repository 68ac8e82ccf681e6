import type { MouseEvent } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { openUrl } from "../native/opener";
import "./answerMarkdown.css";

function openLink(event: MouseEvent<HTMLAnchorElement>, href: string | undefined) {
  // The card never navigates: the shell's opener takes the address or refuses it.
  event.preventDefault();
  if (!href) return;
  openUrl(href).catch((error: unknown) => console.error("Failed to open link:", error));
}

const components: Components = {
  a: ({ href, children }) => (
    <a href={href} onClick={(event) => openLink(event, href)}>
      {children}
    </a>
  ),
};

// An assistant answer as GitHub-flavoured Markdown. Raw HTML in the answer is
// shown as text, never as markup (react-markdown's default; no HTML plugin).
export function AnswerMarkdown({ text }: { text: string }) {
  return (
    <div className="answer-markdown" data-testid="answer-markdown">
      <Markdown remarkPlugins={[remarkGfm]} components={components}>
        {text}
      </Markdown>
    </div>
  );
}
