import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { costlyLayoutAnswers, hostileAnswers, ordinaryLongAnswers, slowToParseAnswers } from "../src/test/answerFixtures";
import { browserForFile, openMainPage, openShellPage } from "./chromium";

const browser = browserForFile({ width: 520, height: 336 });
const mainBrowser = browserForFile();

// How long the page takes, from an event's delivery, to draw a frame after
// it: the event is handed over first, so only the page's own work counts.
async function deliverAndDraw(page: Page, event: string, payload: unknown): Promise<number> {
  await page.evaluate((data) => ((window as unknown as { __nextPayload: unknown }).__nextPayload = data), payload);
  return page.evaluate(async (name) => {
    const w = window as unknown as { __nextPayload: unknown; __TLV_BRIDGE__: { _emit(m: unknown): void } };
    const started = performance.now();
    w.__TLV_BRIDGE__._emit({ event: name, payload: w.__nextPayload });
    await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
    return performance.now() - started;
  }, event);
}

// How long a press on the element named `selector` takes to draw what `shows` names.
async function pressAnswers(page: Page, selector: string, shows: string, event = "click"): Promise<number> {
  return page.evaluate(
    async ([pressed, shown, kind]) => {
      const started = performance.now();
      document.querySelector(pressed)!.dispatchEvent(new PointerEvent(kind, { bubbles: true, cancelable: true }));
      while (!document.querySelector(shown)) await new Promise((frame) => requestAnimationFrame(frame));
      await new Promise((drawn) => requestAnimationFrame(drawn));
      return performance.now() - started;
    },
    [selector, shows, event] as const,
  );
}

const heapMegabytes = (page: Page) =>
  page.evaluate(() => (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize / 2 ** 20);

// Speed is the benchmarks' business; these bounds only catch a page that
// freezes (today's figures are well under a second, a frozen page takes tens
// of seconds or never answers).
const FROZEN_MS = 10_000;

const spoken = (answer: string) => ({ prompt: "question", answer, transcription: "question", resetHistory: true });

// How each answer ends up. Whatever the text holds that the bounds refuse
// shows plain; the others are parsed within a time budget, which a busy
// machine can exceed, and then show plain too (AnswerMarkdown.test.tsx holds
// which of them render as Markdown).
type Rendered = "markdown" | "plain" | "markdown or plain";
const cases: [string, string, Rendered][] = [
  ["a 10 MB spoken answer", "word ".repeat(2_000_000), "plain"],
  ...Object.entries(hostileAnswers).map(([name, text]): [string, string, Rendered] => [name, text, "plain"]),
  ...Object.entries(costlyLayoutAnswers).map(([name, text]): [string, string, Rendered] => [name, text, "markdown or plain"]),
  ...Object.entries(ordinaryLongAnswers).map(([name, text]): [string, string, Rendered] => [name, text, "markdown or plain"]),
];
const shownAs = (rendered: Rendered) =>
  rendered === "markdown or plain"
    ? "[data-testid=answer-markdown]:not([data-rendered=pending])"
    : `[data-testid=answer-markdown][data-rendered=${rendered}]`;

it("draws every long or hostile answer on the card without freezing and stays responsive", async () => {
  const { page, errors } = await openShellPage(browser(), "recording_overlay");
  await page.goto(`${browser().url}/index.html#recording`);
  await page.waitForFunction(() =>
    (window as unknown as { __fakeShellListens: string[] }).__fakeShellListens.includes("assistant-answer"),
  );
  const figures: string[] = [];
  for (const [name, answer, rendered] of cases) {
    const drawn = await deliverAndDraw(page, "assistant-answer", spoken(answer));
    await page.locator(shownAs(rendered)).waitFor();
    // A click on the card's "Previous message" shows the question.
    const click = await pressAnswers(page, "[aria-label='Previous message']", "[data-entry=user]", "pointerdown");
    await deliverAndDraw(page, "assistant-answer", spoken(answer));
    figures.push(`${name}: drawn in ${drawn.toFixed(0)} ms, a click answered in ${click.toFixed(0)} ms`);
    expect.soft(drawn, name).toBeLessThan(FROZEN_MS);
    expect.soft(click, name).toBeLessThan(FROZEN_MS);
  }
  // The 10 MB answer lays out its first part; "More" adds the next.
  await deliverAndDraw(page, "assistant-answer", spoken(cases[0][1]));
  const shown = () => page.getByTestId("long-text").evaluate((text) => text.textContent?.length ?? 0);
  const first = await shown();
  expect(first).toBeLessThan(100_000);
  await page.getByRole("button", { name: "More" }).click();
  await expect.poll(shown).toBeGreaterThan(first);
  const heap = await heapMegabytes(page);
  figures.push(`heap after the 10 MB answer: ${heap.toFixed(0)} MB`);
  console.log(figures.join("\n"));
  expect(heap).toBeLessThan(600);
  expect(errors).toEqual([]);
  await page.close();
}, 300_000);

it("draws Home over 200 answers of each hostile kind and answers a click without freezing", async () => {
  const now = Date.now();
  for (const [name, answer] of Object.entries({ ...hostileAnswers, ...costlyLayoutAnswers })) {
    const history = Array.from({ length: 200 }, (_, n) => ({
      id: String(n),
      text: answer,
      timestamp: now - n * 60_000,
      kind: "assistant",
      question: "what is this?",
    }));
    const { page, errors } = await openMainPage(mainBrowser(), "Home", { get_transcription_history: history });
    await page.getByTestId("history-entry").first().waitFor();
    await expect(page.getByTestId("history-entry").count()).resolves.toBe(5);
    const click = await pressAnswers(page, "[data-testid=history-entry] button.self-start", "[data-testid=history-entry] p.font-medium");
    console.log(`Home with 200 × ${name}: a click answered in ${click.toFixed(0)} ms`);
    expect.soft(click, name).toBeLessThan(FROZEN_MS);
    expect(errors).toEqual([]);
    await page.close();
  }
}, 600_000);

// The page's thread is free while an answer is parsed: these take the parser
// seconds, and a page that parsed them itself would not draw for as long.
const RESPONSIVE_MS = 3_000;

it("answers clicks on the card and on Transcriptions while a slow answer is parsed", async () => {
  const { page, errors } = await openShellPage(browser(), "recording_overlay");
  await page.goto(`${browser().url}/index.html#recording`);
  await page.waitForFunction(() =>
    (window as unknown as { __fakeShellListens: string[] }).__fakeShellListens.includes("assistant-answer"),
  );
  for (const [name, answer] of Object.entries(slowToParseAnswers)) {
    const drawn = await deliverAndDraw(page, "assistant-answer", spoken(answer));
    const click = await pressAnswers(page, "[aria-label='Previous message']", "[data-entry=user]", "pointerdown");
    console.log(`${name} on the card: drawn in ${drawn.toFixed(0)} ms, a click answered in ${click.toFixed(0)} ms`);
    expect(drawn, name).toBeLessThan(RESPONSIVE_MS);
    expect(click, name).toBeLessThan(RESPONSIVE_MS);
  }
  expect(errors).toEqual([]);
  await page.close();

  const history = Object.values(slowToParseAnswers).map((text, n) => ({
    id: String(n),
    text,
    timestamp: Date.now() - n * 60_000,
    kind: "assistant",
    question: "",
  }));
  const main = await openMainPage(mainBrowser(), "Home", { get_transcription_history: history });
  await main.page.getByText("Recent activity").waitFor();
  const shown = await pressAnswers(
    main.page,
    "nav button:nth-of-type(2)",
    "[data-testid=history-entry] .rounded-xl > [data-testid=answer-markdown]",
  );
  console.log(`Transcriptions with both: drawn ${shown.toFixed(0)} ms after the click`);
  expect(shown).toBeLessThan(RESPONSIVE_MS);
  // Each ends as Markdown if parsed within the budget, else as plain text.
  await expect
    .poll(() => main.page.locator("[data-testid=history-entry] [data-rendered=pending]").count(), { timeout: 30_000 })
    .toBe(0);
  expect(main.errors).toEqual([]);
  await main.page.close();
}, 120_000);
