import { Fragment, type MouseEvent } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { openUrl } from "../native/opener";
import "./answerMarkdown.css";
import { fitsMarkdownBounds } from "./markdownBounds";

type Opener = (url: string) => Promise<unknown>;

function openLink(event: MouseEvent<HTMLAnchorElement>, href: string | undefined, open: Opener) {
  // The page never navigates: the shell's opener takes the address or refuses it.
  event.preventDefault();
  if (!href) return;
  open(href).catch((error: unknown) => console.error("Failed to open link:", error));
}

// A long run without spaces (thousands of ">") takes the browser seconds to
// lay out with the card's font; explicit break chances every few characters
// make it quick and leave the copied text as it was.
const PLAIN_CHUNK = 64;

function PlainText({ text }: { text: string }) {
  const chunks: string[] = [];
  for (let at = 0; at < text.length; ) {
    let end = Math.min(at + PLAIN_CHUNK, text.length);
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end--; // never between the halves of a pair
    chunks.push(text.slice(at, end));
    at = end;
  }
  return (
    <p className="whitespace-pre-wrap">
      {chunks.map((chunk, index) => (
        <Fragment key={index}>
          {chunk}
          <wbr />
        </Fragment>
      ))}
    </p>
  );
}

// An assistant answer as GitHub-flavoured Markdown. Raw HTML in the answer is
// shown as text, never as markup (react-markdown's default; no HTML plugin),
// and an image becomes a link with its alt text, so nothing in an answer is
// fetched. An answer beyond the parser's bounds shows as plain text.
// `open` takes the links: the overlay's card uses the opener, the main
// window's history `openExternalUrl`.
export function AnswerMarkdown({ text, open = openUrl }: { text: string; open?: Opener }) {
  if (!fitsMarkdownBounds(text)) {
    return (
      <div className="answer-markdown" data-testid="answer-markdown" data-rendered="plain">
        <PlainText text={text} />
      </div>
    );
  }
  const components: Components = {
    a: ({ href, children }) => (
      <a href={href} onClick={(event) => openLink(event, href, open)}>
        {children}
      </a>
    ),
    img: ({ src, alt }) => {
      const href = typeof src === "string" ? src : undefined;
      return (
        <a href={href} onClick={(event) => openLink(event, href, open)}>
          {alt || href}
        </a>
      );
    },
  };
  return (
    <div className="answer-markdown" data-testid="answer-markdown" data-rendered="markdown">
      <Markdown remarkPlugins={[remarkGfm]} components={components}>
        {text}
      </Markdown>
    </div>
  );
}
