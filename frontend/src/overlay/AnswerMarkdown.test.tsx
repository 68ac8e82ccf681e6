import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AnswerMarkdown } from "./AnswerMarkdown";
import { MAX_COMBINING_RUN } from "../components/LongText";
import { costlyLayoutAnswers, hostileAnswers, ordinaryLongAnswers } from "../test/answerFixtures";
import {
  MARKDOWN_MAX_LENGTH,
  MARKDOWN_MAX_MARKS,
  MARKDOWN_MAX_NESTING,
  MARKDOWN_MAX_NODES,
  parseWithinBounds,
} from "./markdownBounds";

function renderAnswer(text: string, open = vi.fn(() => Promise.resolve())) {
  render(<AnswerMarkdown text={text} open={open} />);
  return screen.getByTestId("answer-markdown");
}

// A plain text longer than one part shows the rest a part at a time.
function showAll(shown: HTMLElement) {
  for (let more = screen.queryByRole("button", { name: "More" }); more; more = screen.queryByRole("button", { name: "More" })) {
    fireEvent.click(more);
  }
  return shown.querySelector("[data-testid=long-text]")?.textContent;
}

const nested = (marker: string, depth: number) => `${marker.repeat(depth)} hi`;
const nestedByIndent = (depth: number) => Array.from({ length: depth }, (_, level) => `${"  ".repeat(level)}- a`).join("\n");

describe("answer Markdown bounds", () => {
  // Each of these kept the page's only thread busy for seconds to minutes, or overflowed its stack.
  it.each([
    ["15,000 nested block quotes", nested(">", 15_000)],
    ["30,000 nested block quotes", nested(">", 30_000)],
    ["20,000 nested brackets", "[".repeat(20_000)],
    ["nested lists one marker too deep", nested("- ", MARKDOWN_MAX_NESTING + 1)],
    ["block quotes one marker too deep", nested("> ", MARKDOWN_MAX_NESTING + 1)],
    ["brackets one level too deep", `${"[".repeat(MARKDOWN_MAX_NESTING + 1)}a${"](b)".repeat(MARKDOWN_MAX_NESTING + 1)}`],
    ["too many emphasis marks", "*_".repeat(MARKDOWN_MAX_MARKS / 2 + 1)],
    ["more list items than the tree may hold", "- a\n".repeat(MARKDOWN_MAX_NODES / 3 + 1)],
    ["lists nested by indentation past the bound", nestedByIndent(MARKDOWN_MAX_NESTING + 1)],
    ["an answer over the length bound", `**long** ${"word ".repeat(MARKDOWN_MAX_LENGTH / 5)}`],
  ])("shows %s as the whole plain text", (_, text) => {
    const shown = renderAnswer(text);
    expect(shown).toHaveAttribute("data-rendered", "plain");
    expect(showAll(shown)).toBe(text);
    expect(shown.querySelector("blockquote, li, strong, a")).toBeNull();
    // A long run without spaces gets break chances, or laying it out takes seconds.
    const longestRun = (text.match(/\S+/g) ?? []).reduce((longest, run) => Math.max(longest, run.length), 0);
    expect(shown.querySelectorAll("wbr").length).toBeGreaterThanOrEqual(Math.ceil(longestRun / 64) - 1);
    // Parsing thousands of list items takes seconds on a busy machine.
  }, 60_000);

  it.each([
    ["block quotes", nested("> ", MARKDOWN_MAX_NESTING), "blockquote"],
    ["lists", nested("- ", MARKDOWN_MAX_NESTING), "ul"],
    ["lists nested by indentation", nestedByIndent(MARKDOWN_MAX_NESTING), "ul"],
  ])("still renders %s nested to the bound", (_, text, element) => {
    const shown = renderAnswer(text);
    expect(shown).toHaveAttribute("data-rendered", "markdown");
    expect(shown.querySelectorAll(element)).toHaveLength(MARKDOWN_MAX_NESTING);
  });

  it("renders an answer just under the length bound as Markdown", () => {
    const text = `**Bold** and \`code\`\n\n${"word ".repeat(MARKDOWN_MAX_LENGTH / 5 - 10)}`;
    expect(text.length).toBeLessThanOrEqual(MARKDOWN_MAX_LENGTH);
    expect(renderAnswer(text).querySelector("strong")).toHaveTextContent("Bold");
  });
});

describe("answer Markdown images", () => {
  it.each([
    ["![chart](https://host/x.png?q=secret)", "chart"],
    ["![](https://host/x.png?q=secret)", "https://host/x.png?q=secret"],
    ["![chart][ref]\n\n[ref]: https://host/x.png?q=secret", "chart"],
  ])("shows %j as a link named %j, never an image", (text, name) => {
    const open = vi.fn(() => Promise.resolve());
    const shown = renderAnswer(text, open);
    expect(shown.querySelector("img")).toBeNull();
    expect(fireEvent.click(screen.getByRole("link", { name }))).toBe(false);
    expect(open).toHaveBeenCalledWith("https://host/x.png?q=secret");
  });
});

describe("what rendering an answer costs decides Markdown or plain text", () => {
  it.each(Object.entries(hostileAnswers))("%s stays out of the Markdown renderer", (_, text) => {
    expect(parseWithinBounds(text)).toBeNull();
  });

  it.each(Object.entries({ ...ordinaryLongAnswers, ...costlyLayoutAnswers }))("%s renders as Markdown", (_, text) => {
    expect(parseWithinBounds(text)).not.toBeNull();
  });

  // Parsed, these make one text without spaces or a letter under thousands of
  // marks, which the browser takes seconds to lay out.
  it.each([
    ["unclosed processing instructions", "<?".repeat(5_000)],
    ["unclosed comments", "<!--".repeat(2_500)],
    ["unclosed declarations", "<!A".repeat(3_333)],
    ["a long bare address", `www.${"a".repeat(9_000)}.com`],
  ])("gives %s break chances", (_, text) => {
    const shown = renderAnswer(text);
    expect(shown).toHaveAttribute("data-rendered", "markdown");
    expect(shown.textContent).toBe(text);
    expect(shown.querySelectorAll("wbr").length).toBeGreaterThanOrEqual(Math.floor(text.length / 64) - 1);
  });

  it.each([
    ["Markdown", "**a**" + "\u0301".repeat(9_998)],
    ["plain text", "a" + "\u0301".repeat(9_998) + "*_".repeat(MARKDOWN_MAX_MARKS)],
  ])("shows a run of combining marks in %s cut short", (_, text) => {
    const shown = renderAnswer(text);
    const marks = shown.textContent?.match(/\p{M}/gu) ?? [];
    expect(marks).toHaveLength(MAX_COMBINING_RUN);
  });
});

describe("answer Markdown links", () => {
  function renderLinks(text: string) {
    const open = vi.fn(() => Promise.resolve());
    renderAnswer(text, open);
    return open;
  }

  it("opens a linked image's own address once, never the image's", () => {
    const open = renderLinks("[![a chart](https://img.example/x.png)](https://example.com/page)");
    const link = screen.getByRole("link", { name: "a chart" });
    expect(link.querySelector("a")).toBeNull();
    expect(fireEvent.click(link)).toBe(false);
    expect(open.mock.calls).toEqual([["https://example.com/page"]]);
  });

  const auxClick = (button: number) => (link: HTMLElement) =>
    fireEvent(link, new MouseEvent("auxclick", { bubbles: true, cancelable: true, button }));
  it.each([
    ["a click", (link: HTMLElement) => fireEvent.click(link), 1, true],
    ["a Control click", (link: HTMLElement) => fireEvent.click(link, { ctrlKey: true }), 1, true],
    ["a Shift click", (link: HTMLElement) => fireEvent.click(link, { shiftKey: true }), 1, true],
    ["a middle click", auxClick(1), 1, true],
    ["a middle press", (link: HTMLElement) => fireEvent.mouseDown(link, { button: 1 }), 0, true],
    ["a right click", auxClick(2), 0, false],
  ])("follows %s through the opener only, the page never", (_, press, opened, cancelled) => {
    const open = renderLinks("See [the page](https://example.com/page).");
    const notCancelled = press(screen.getByRole("link", { name: "the page" }));
    expect(open.mock.calls).toEqual(Array(opened).fill(["https://example.com/page"]));
    expect(notCancelled).toBe(!cancelled);
  });
});
