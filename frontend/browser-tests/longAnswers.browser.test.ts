import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { costlyLayoutAnswers, hostileAnswers, ordinaryLongAnswers } from "../src/test/answerFixtures";
import { browserForFile, deliver, openMainPage, openShellPage, sentCommands } from "./chromium";

const browser = browserForFile({ width: 520, height: 336 });
const mainBrowser = browserForFile();

// How long the page takes, from an event's delivery, to draw a frame after it.
async function deliverAndDraw(page: Page, event: string, payload: unknown): Promise<number> {
  const started = await page.evaluate(() => performance.now());
  await deliver(page, event, payload);
  return page.evaluate(
    (from) =>
      new Promise<number>((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - from))),
      ),
    started,
  );
}

// How long a press of the card's copy button takes to reach the shell.
async function copyTakes(page: Page): Promise<number> {
  const before = (await sentCommands(page, "copy_assistant_answer")).length;
  const started = Date.now();
  await page.getByRole("button", { name: "Copy answer" }).dispatchEvent("pointerdown");
  await expect.poll(async () => (await sentCommands(page, "copy_assistant_answer")).length).toBe(before + 1);
  return Date.now() - started;
}

const heapMegabytes = (page: Page) =>
  page.evaluate(() => (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize / 2 ** 20);

const spoken = (answer: string) => ({ prompt: "question", answer, transcription: "question", resetHistory: true });

const cases: [string, string, "markdown" | "plain"][] = [
  ["a 10 MB spoken answer", "word ".repeat(2_000_000), "plain"],
  ...Object.entries(hostileAnswers).map(([name, text]): [string, string, "plain"] => [name, text, "plain"]),
  ...Object.entries(costlyLayoutAnswers).map(([name, text]): [string, string, "markdown"] => [name, text, "markdown"]),
  ...Object.entries(ordinaryLongAnswers).map(([name, text]): [string, string, "markdown"] => [name, text, "markdown"]),
];

it("draws every long or hostile answer on the card within a second and stays responsive", async () => {
  const { page, errors } = await openShellPage(browser(), "recording_overlay");
  await page.goto(`${browser().url}/index.html#recording`);
  await page.waitForFunction(() =>
    (window as unknown as { __fakeShellListens: string[] }).__fakeShellListens.includes("assistant-answer"),
  );
  const figures: string[] = [];
  for (const [name, answer, rendered] of cases) {
    const drawn = await deliverAndDraw(page, "assistant-answer", spoken(answer));
    await page.locator(`[data-testid=answer-markdown][data-rendered=${rendered}]`).waitFor();
    const copy = await copyTakes(page);
    figures.push(`${name}: drawn ${drawn.toFixed(0)} ms, copy ${copy} ms`);
    expect.soft(drawn, name).toBeLessThan(1_000);
    expect.soft(copy, name).toBeLessThan(1_000);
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

it("draws Home over 200 answers of each hostile kind and answers a click within a second", async () => {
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
    const started = Date.now();
    await page.getByRole("button", { name: "More" }).first().click();
    await page.getByRole("button", { name: "Less" }).first().waitFor();
    const click = Date.now() - started;
    console.log(`Home with 200 × ${name}: a click answered in ${click} ms`);
    expect.soft(click, name).toBeLessThan(1_000);
    expect(errors).toEqual([]);
    await page.close();
  }
}, 600_000);
