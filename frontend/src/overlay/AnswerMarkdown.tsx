import { createContext, useContext, useMemo, type MouseEvent, type ReactNode } from "react";
import type { Element, ElementContent, Root as HastRoot, RootContent } from "hast";
import type { Root } from "mdast";
import Markdown, { type Components } from "react-markdown";
import type { Processor } from "unified";
import { breakChunks, hasLongRun, LongText, shownText } from "../components/LongText";
import { openUrl } from "../native/opener";
import "./answerMarkdown.css";
import { parseWithinBounds } from "./markdownBounds";

type Opener = (url: string) => Promise<unknown>;

// The page never follows a link itself, whatever the button or modifier: the
// shell's opener takes the address once, or refuses it. A middle click is an
// "auxclick" (no "click"); its press is cancelled too, so the view starts no
// scrolling and no new window of its own.
function linkHandlers(href: string | undefined, open: Opener) {
  const follow = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    event.stopPropagation();
    if (!href) return;
    open(href).catch((error: unknown) => console.error("Failed to open link:", error));
  };
  return {
    onClick: follow,
    onAuxClick: (event: MouseEvent<HTMLAnchorElement>) => {
      if (event.button === 1) follow(event);
    },
    onMouseDown: (event: MouseEvent<HTMLAnchorElement>) => {
      if (event.button === 1) event.preventDefault();
    },
  };
}

// Inside a link, an image is only its alt text: the link opens its own address.
const InsideLink = createContext(false);

function Link({ href, open, children }: { href: string | undefined; open: Opener; children: ReactNode }) {
  return (
    <a href={href} {...linkHandlers(href, open)}>
      <InsideLink.Provider value={true}>{children}</InsideLink.Provider>
    </a>
  );
}

function ImageAsLink({ src, alt, open }: { src: string | undefined; alt: string | undefined; open: Opener }) {
  const insideLink = useContext(InsideLink);
  if (insideLink) return <>{alt || src}</>;
  return (
    <a href={src} {...linkHandlers(src, open)}>
      {alt || src}
    </a>
  );
}

// Hands react-markdown the tree already parsed (and measured) instead of
// parsing the text a second time.
function preParsed(this: Processor, tree: Root) {
  this.parser = () => tree;
}

const WBR: Element = { type: "element", tagName: "wbr", properties: {}, children: [] };

// Laying out a long run without spaces (an unclosed "<!--" repeated, a URL of
// thousands of characters) takes the browser seconds, and so does a letter
// under thousands of combining marks: texts get break chances in long runs
// and overlong mark runs cut short, as plain text does.
function layoutFriendlyText() {
  return (tree: HastRoot) => {
    const pending: (HastRoot | Element)[] = [tree];
    for (let parent = pending.pop(); parent; parent = pending.pop()) {
      const children: (RootContent | ElementContent)[] = [];
      for (const child of parent.children) {
        if (child.type === "element") pending.push(child);
        // Raw HTML in an answer shows as its text (as react-markdown would make it).
        if (child.type !== "text" && child.type !== "raw") {
          children.push(child);
          continue;
        }
        const value = shownText(child.value);
        if (!hasLongRun(value)) children.push({ type: "text", value });
        else for (const chunk of breakChunks(value)) children.push({ type: "text", value: chunk }, { ...WBR });
      }
      parent.children = children as typeof parent.children;
    }
  };
}

// An assistant answer as GitHub-flavoured Markdown when rendering it stays
// within the bounds of markdownBounds.ts, otherwise as plain text laid out a
// part at a time. Raw HTML in the answer is shown as text, never as markup
// (react-markdown's default; no HTML plugin), and an image becomes a link
// with its alt text, so nothing in an answer is fetched.
// `open` takes the links: the overlay's card uses the opener, the main
// window's history `openExternalUrl`.
export function AnswerMarkdown({ text, open = openUrl }: { text: string; open?: Opener }) {
  const tree = useMemo(() => parseWithinBounds(text), [text]);
  if (!tree) {
    return (
      <div className="answer-markdown" data-testid="answer-markdown" data-rendered="plain">
        <LongText text={text} />
      </div>
    );
  }
  const components: Components = {
    a: ({ href, children }) => (
      <Link href={href} open={open}>
        {children}
      </Link>
    ),
    img: ({ src, alt }) => <ImageAsLink src={typeof src === "string" ? src : undefined} alt={alt} open={open} />,
  };
  return (
    <div className="answer-markdown" data-testid="answer-markdown" data-rendered="markdown">
      <Markdown remarkPlugins={[[preParsed, tree]]} rehypePlugins={[layoutFriendlyText]} components={components}>
        {text}
      </Markdown>
    </div>
  );
}
