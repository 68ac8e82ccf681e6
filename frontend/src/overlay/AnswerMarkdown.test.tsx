import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AnswerMarkdown } from "./AnswerMarkdown";
import { MARKDOWN_MAX_LENGTH, MARKDOWN_MAX_MARKS, MARKDOWN_MAX_NESTING } from "./markdownBounds";

function renderAnswer(text: string, open = vi.fn(() => Promise.resolve())) {
  render(<AnswerMarkdown text={text} open={open} />);
  return screen.getByTestId("answer-markdown");
}

const nested = (marker: string, depth: number) => `${marker.repeat(depth)} hi`;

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
    ["too many list items", "- a\n".repeat(MARKDOWN_MAX_MARKS + 1)],
    ["an answer over the length bound", `**long** ${"word ".repeat(MARKDOWN_MAX_LENGTH / 5)}`],
  ])("shows %s as the whole plain text", (_, text) => {
    const shown = renderAnswer(text);
    expect(shown).toHaveAttribute("data-rendered", "plain");
    expect(shown.textContent).toBe(text);
    expect(shown.querySelector("blockquote, li, strong, a")).toBeNull();
    // A long run without spaces gets break chances, or laying it out takes seconds.
    expect(shown.querySelectorAll("wbr").length).toBeGreaterThanOrEqual(Math.floor(text.length / 64));
  });

  it.each([
    ["block quotes", nested("> ", MARKDOWN_MAX_NESTING), "blockquote"],
    ["lists", nested("- ", MARKDOWN_MAX_NESTING), "ul"],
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
