import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { deliver, openShellPage, pixelShares, startBrowser, type Browser } from "./chromium";

let browser: Browser;

beforeAll(async () => {
  browser = await startBrowser({ width: 240, height: 48 });
}, 60_000);

afterAll(async () => {
  await browser?.close();
});

const OVERLAY_EVENTS = ["show-overlay", "hide-overlay", "mic-level", "overlay-error", "overlay-message"];

// The drawn pill, with transitions run to their end, on a transparent page.
async function shootPill(page: Page, testId: string) {
  const png = await page.getByTestId(testId).screenshot({ type: "png", omitBackground: true, animations: "disabled" });
  return pixelShares(page, png);
}

async function barHeights(page: Page): Promise<number[]> {
  return page.getByTestId("level-bar").evaluateAll((bars) => bars.map((bar) => parseFloat((bar as HTMLElement).style.height)));
}

it("draws every overlay pill from the events sent to its window", async () => {
  const { page, errors } = await openShellPage(browser, "recording_overlay");
  await page.goto(`${browser.url}/index.html#recording`);
  await page.waitForFunction(
    (names) => names.every((name) => (window as unknown as { __fakeShellListens: string[] }).__fakeShellListens.includes(name)),
    OVERLAY_EVENTS,
  );

  await deliver(page, "show-overlay", "recording");
  const pill = page.getByTestId("state-pill");
  await expect(pill.getAttribute("data-state")).resolves.toBe("recording");
  await expect(page.getByRole("button", { name: "Cancel recording" }).isVisible()).resolves.toBe(true);
  expect(await barHeights(page)).toEqual(new Array(9).fill(4));
  const silent = await shootPill(page, "state-pill");
  expect(silent.differing).toBeGreaterThan(0.5);
  expect(silent.light).toBeGreaterThan(0.005);

  for (const frame of [[0.2, 0.5, 0.9], [0.4, 0.8, 1, 0.6], [0.6, 1, 1, 0.8, 0.5]]) {
    await deliver(page, "mic-level", [...frame, ...new Array(9 - frame.length).fill(0.3)]);
  }
  for (const height of await barHeights(page)) expect(height).toBeGreaterThan(8);
  const speaking = await shootPill(page, "state-pill");
  expect(speaking.differing).toBeGreaterThan(0.5);
  expect(speaking.light).toBeGreaterThan(silent.light * 1.5);

  const textPills: [string, unknown, string, string][] = [
    ["show-overlay", "transcribing", "state-pill", "Transcribing"],
    ["show-overlay", "processing", "state-pill", "Thinking"],
    ["overlay-error", { message: " No audio detected " }, "error-pill", "No audio detected"],
    ["overlay-error", {}, "error-pill", "Try again"],
    ["overlay-message", { message: "Opening Files" }, "message-pill", "Opening Files"],
  ];
  for (const [event, payload, testId, text] of textPills) {
    await deliver(page, event, payload);
    const drawn = page.getByTestId(testId);
    await expect(drawn.textContent(), `${event} ${JSON.stringify(payload)}`).resolves.toBe(text);
    await expect(drawn.getAttribute("class")).resolves.toContain("opacity-100");
    const shares = await shootPill(page, testId);
    expect(shares.differing, text).toBeGreaterThan(0.5);
    expect(shares.light, text).toBeGreaterThan(0.005);
  }

  // Once hidden, the pill has faded out: its screenshot is empty.
  await deliver(page, "hide-overlay", null);
  const hidden = await shootPill(page, "message-pill");
  expect(hidden.differing).toBeLessThan(0.01);
  expect(hidden.light).toBe(0);

  expect(errors).toEqual([]);
  await page.close();
}, 60_000);
