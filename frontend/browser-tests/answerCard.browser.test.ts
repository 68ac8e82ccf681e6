import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { deliver, keepScreenshot, openShellPage, pixelShares, startBrowser, type Browser } from "./chromium";

let browser: Browser;

beforeAll(async () => {
  browser = await startBrowser({ width: 520, height: 336 });
}, 60_000);

afterAll(async () => {
  await browser?.close();
});

const calls = (page: Page) => page.evaluate(() => (window as unknown as { __fakeShellCalls: string[] }).__fakeShellCalls);

const ANSWER = [
  "Here is the **population** of three cities:",
  "",
  "| City | People | Year |",
  "| --- | ---: | --- |",
  "| Lyon | 522,000 | 2021 |",
  "| Porto | 232,000 | 2021 |",
  "| Graz | 298,000 | 2023 |",
  "",
  "Figures from [the statistics office](https://example.com/stats); see `city_table` for more.",
].join("\n");

it("draws the answer card with a Markdown table and a link that opens through the opener", async () => {
  const { page, errors } = await openShellPage(browser, "recording_overlay");
  await page.goto(`${browser.url}/index.html#recording`);
  await page.waitForFunction(() =>
    (window as unknown as { __fakeShellListens: string[] }).__fakeShellListens.includes("assistant-answer"),
  );

  await deliver(page, "assistant-answer", {
    prompt: "what are the populations",
    answer: ANSWER,
    transcription: "Hey Orvel what are the populations of Lyon, Porto and Graz",
    resetHistory: false,
  });
  await deliver(page, "assistant-footer-state", "processing");
  const card = page.getByTestId("answer-card");
  await card.waitFor();
  await expect(page.locator("table tbody tr").count()).resolves.toBe(3);
  await expect(page.getByTestId("state-pill").textContent()).resolves.toBe("Thinking");

  const png = await card.screenshot({ type: "png", omitBackground: true, animations: "disabled" });
  keepScreenshot("answer-card.png", png);
  const shares = await pixelShares(page, png);
  expect(shares.differing).toBeGreaterThan(0.5);
  expect(shares.light).toBeGreaterThan(0.01);

  const address = page.url();
  await page.getByRole("link", { name: "the statistics office" }).click();
  await expect.poll(() => calls(page)).toContain("plugin:opener|open_url");
  expect(page.url()).toBe(address);
  expect(errors).toEqual([]);
  await page.close();
}, 60_000);
