import type { MouseEvent } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { openUrl } from "../native/opener";
import "./answerMarkdown.css";

type Opener = (url: string) => Promise<unknown>;

function openLink(event: MouseEvent<HTMLAnchorElement>, href: string | undefined, open: Opener) {
  // The page never navigates: the shell's opener takes the address or refuses it.
  event.preventDefault();
  if (!href) return;
  open(href).catch((error: unknown) => console.error("Failed to open link:", error));
}

// An assistant answer as GitHub-flavoured Markdown. Raw HTML in the answer is
// shown as text, never as markup (react-markdown's default; no HTML plugin).
// `open` takes the links: the overlay's card uses the opener, the main
// window's history `openExternalUrl`.
export function AnswerMarkdown({ text, open = openUrl }: { text: string; open?: Opener }) {
  const components: Components = {
    a: ({ href, children }) => (
      <a href={href} onClick={(event) => openLink(event, href, open)}>
        {children}
      </a>
    ),
  };
  return (
    <div className="answer-markdown" data-testid="answer-markdown">
      <Markdown remarkPlugins={[remarkGfm]} components={components}>
        {text}
      </Markdown>
    </div>
  );
}
