import { createContext, useContext, useMemo, type MouseEvent, type ReactNode } from "react";
import type { Element, ElementContent, Root as HastRoot, RootContent } from "hast";
import type { Root } from "mdast";
import Markdown, { type Components } from "react-markdown";
import type { Processor } from "unified";
import { breakChunks, hasLongRun, LongText, shownText } from "../components/LongText";
import { openUrl } from "../native/opener";
import "./answerMarkdown.css";
import { useMarkdownTree } from "./useMarkdownTree";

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

// Who takes the links, and whether Tab reaches them. Handed down by context,
// so the components below stay the same from one render to the next: a new
// component would put a new anchor in place of the one being clicked.
const LinkSetting = createContext<{ open: Opener; focusable: boolean }>({ open: openUrl, focusable: true });

function Link({ href, children }: { href: string | undefined; children: ReactNode }) {
  const { open, focusable } = useContext(LinkSetting);
  return (
    <a href={href} tabIndex={focusable ? undefined : -1} {...linkHandlers(href, open)}>
      <InsideLink.Provider value={true}>{children}</InsideLink.Provider>
    </a>
  );
}

function ImageAsLink({ src, alt }: { src: string | undefined; alt: string | undefined }) {
  const insideLink = useContext(InsideLink);
  if (insideLink) return <>{alt || src}</>;
  return <Link href={src}>{alt || src}</Link>;
}

const COMPONENTS: Components = {
  a: ({ href, children }) => <Link href={href}>{children}</Link>,
  img: ({ src, alt }) => <ImageAsLink src={typeof src === "string" ? src : undefined} alt={alt} />,
};
const REHYPE_PLUGINS = [layoutFriendlyText];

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
        else
          breakChunks(value).forEach((chunk, index) => {
            if (index > 0) children.push({ ...WBR });
            children.push({ type: "text", value: chunk });
          });
      }
      parent.children = children as typeof parent.children;
    }
  };
}

// An assistant answer as GitHub-flavoured Markdown when rendering it stays
// within the bounds of markdownBounds.ts and its parse within the budget of
// markdownParser.ts, otherwise as plain text laid out a part at a time; while
// it is being parsed, as plain text too. Raw HTML in the answer is shown as
// text, never as markup (react-markdown's default; no HTML plugin), and an
// image becomes a link with its alt text, so nothing in an answer is fetched.
// `open` takes the links: the overlay's card uses the opener, the main
// window's history `openExternalUrl`. `linksFocusable` false keeps the links
// out of the Tab order (a text cut short hides some of them).
export function AnswerMarkdown({
  text,
  open = openUrl,
  linksFocusable = true,
}: {
  text: string;
  open?: Opener;
  linksFocusable?: boolean;
}) {
  const tree = useMarkdownTree(text);
  const links = useMemo(() => ({ open, focusable: linksFocusable }), [open, linksFocusable]);
  const remarkPlugins = useMemo(() => (tree ? [[preParsed, tree] as [typeof preParsed, Root]] : []), [tree]);
  if (!tree) {
    return (
      <div
        className="answer-markdown"
        data-testid="answer-markdown"
        data-rendered={tree === null ? "plain" : "pending"}
      >
        <LongText text={text} />
      </div>
    );
  }
  return (
    <div className="answer-markdown" data-testid="answer-markdown" data-rendered="markdown">
      <LinkSetting.Provider value={links}>
        <Markdown remarkPlugins={remarkPlugins} rehypePlugins={REHYPE_PLUGINS} components={COMPONENTS}>
          {text}
        </Markdown>
      </LinkSetting.Provider>
    </div>
  );
}
