import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { browserForFile, expectDrawn, openMainPage, sentCommands } from "./chromium";

const browser = browserForFile();

// What the page does after an action may take seconds on a busy machine.
const SETTLED = { timeout: 15_000 };

const now = Date.now();
const SCRIPT = {
  get_settings: { shortcut: "Command+Shift+K", sttEngine: "canary", transcriptionMode: "local" },
  check_canary_model: { downloaded: true, modelPath: "/m/canary" },
  get_transcription_history: [
    ...[1, 2, 3, 4, 5].map((n) => ({ id: String(n), text: `Dictation number ${n}`, timestamp: now - n * 60_000, kind: "transcription" })),
    {
      id: "6",
      text: "The **answer** with a [link](https://example.com).\n...",
      timestamp: now,
      kind: "assistant",
      question: "Greet the user briefly in English. what is this?",
    },
  ],
};

it("draws Home with the shortcut chips and recent activity, and its link leads to Transcriptions", async () => {
  const { page, errors } = await openMainPage(browser(), "Home", SCRIPT);
  await page.getByText("Recent activity").waitFor();
  for (const chip of ["Super", "⇧ Shift", "K"]) {
    await expect(page.locator("kbd", { hasText: chip }).isVisible()).resolves.toBe(true);
  }
  await expect(page.getByTestId("history-entry").count()).resolves.toBe(5);
  await expectDrawn(page, "home.png");

  await page.getByRole("button", { name: "View all 6 transcriptions" }).click();
  await page.getByRole("heading", { name: "Transcriptions", level: 1 }).waitFor();
  expect(errors).toEqual([]);
  await page.close();
});

it("draws Transcriptions and deletes an entry from the shell's history", async () => {
  const { page, errors } = await openMainPage(browser(), "Transcriptions", SCRIPT);
  await page.getByText("6 items").waitFor();
  await expect(page.getByText("Backed up in cloud").isVisible()).resolves.toBe(true);
  await expectDrawn(page, "transcriptions.png");

  const first = page.getByTestId("history-entry").filter({ hasText: "Dictation number 1" });
  await first.hover();
  await first.getByRole("button", { name: "Delete" }).click();
  await page.getByText("5 items").waitFor();
  await page.getByText("Item deleted").waitFor();
  expect(await sentCommands(page, "delete_history_item")).toEqual([{ itemId: "1" }]);
  expect(errors).toEqual([]);
  await page.close();
});

it("draws the model rows and records a shortcut in the Settings page", async () => {
  const { page, errors } = await openMainPage(browser(), "Settings", SCRIPT);
  await page.getByText("Installed", { exact: true }).waitFor();
  await expect(page.getByRole("button", { name: "Download" }).count()).resolves.toBe(1);
  const recorder = page.getByTestId("shortcut-recorder");
  await recorder.scrollIntoViewIfNeeded();
  await expectDrawn(page, "settings-models-recorder.png");

  await recorder.getByRole("button", { name: "Change shortcut" }).click();
  await recorder.getByText("Press your shortcut...").waitFor();
  await page.keyboard.down("Alt");
  await page.keyboard.down("KeyJ");
  await page.keyboard.up("KeyJ");
  await page.keyboard.up("Alt");
  await recorder.getByRole("button", { name: "Change shortcut" }).waitFor();
  await recorder.locator("kbd", { hasText: "J" }).waitFor();

  const saved = await sentCommands(page, "update_settings");
  expect(saved.map((args) => (args.settings as { shortcut: string }).shortcut)).toEqual(["Alt+J"]);
  const flags = await sentCommands(page, "set_shortcut_capture_active");
  expect(flags).toEqual([{ active: true }, { active: false }]);
  expect(errors).toEqual([]);
  await page.close();
});

const dictations = (count: number) =>
  Array.from({ length: count }, (_, n) => ({
    id: `d${n}`,
    text: `Dictation number ${n}`,
    timestamp: now - (count - n) * 60_000,
    kind: "transcription",
  }));
// The scroll offset of the Transcriptions list, after scrolling it to its end when asked.
const listScroll = (page: Page, toEnd = false) =>
  page.evaluate((end) => {
    const scroller = document.querySelector("main ul")!.parentElement!;
    if (end) scroller.scrollTop = scroller.scrollHeight;
    return scroller.scrollTop;
  }, toEnd);

it("lays out only the entries in view of 10,000, and scrolling, Tab and delete reach the rest", async () => {
  const { page, errors } = await openMainPage(browser(), "Transcriptions", {
    ...SCRIPT,
    get_transcription_history: dictations(10_000),
  });
  await page.getByText("10000 items").waitFor();
  await page.getByText("Dictation number 9999", { exact: true }).waitFor();
  await expect(page.getByTestId("history-entry").count()).resolves.toBeLessThan(40);

  // Tab goes on past the entries first laid out, scrolling as it goes.
  await page.getByTestId("history-entry").first().getByRole("button", { name: "Copy text" }).focus();
  for (let press = 0; press < 60; press++) await page.keyboard.press("Tab");
  const focused = await page.evaluate(() => document.activeElement?.closest("[data-testid=history-entry]")?.textContent);
  expect(focused).toMatch(/Dictation number 99[67]\d/);
  expect(await listScroll(page)).toBeGreaterThan(1_000);

  await listScroll(page, true);
  const oldest = page.getByTestId("history-entry").filter({ hasText: /Dictation number 0$/ });
  await oldest.waitFor();
  await oldest.hover();
  await oldest.getByRole("button", { name: "Delete" }).click();
  await page.getByText("9999 items").waitFor();
  expect(await sentCommands(page, "delete_history_item")).toEqual([{ itemId: "d0" }]);
  await expect(page.getByTestId("history-entry").count()).resolves.toBeLessThan(40);
  expect(errors).toEqual([]);
  await page.close();
});

it("lays out only a part of five 1 MB answers on both pages, and the rest on request", async () => {
  const answer = (n: number) => `Answer ${n}: ${"a long spoken answer. ".repeat(50_000)}`;
  const history = [1, 2, 3, 4, 5].map((n) => ({
    id: `a${n}`,
    text: answer(n),
    timestamp: now - (6 - n) * 60_000,
    kind: "assistant",
    question: `question ${n}`,
  }));
  const { page, errors } = await openMainPage(browser(), "Transcriptions", { ...SCRIPT, get_transcription_history: history });
  await page.getByText("5 items").waitFor();
  const shownLength = () => page.evaluate(() => document.querySelector("main")!.textContent!.length);
  expect(await shownLength()).toBeLessThan(5 * 1_500);

  const newest = page.getByTestId("history-entry").first();
  await newest.getByRole("button", { name: "More", exact: true }).click();
  await newest.getByText("question 5").waitFor();
  expect(await shownLength()).toBeGreaterThan(20_000);
  expect(await shownLength()).toBeLessThan(30_000);
  await newest.getByRole("button", { name: "Show more", exact: true }).click();
  await expect.poll(shownLength).toBeGreaterThan(40_000);

  await page.getByRole("navigation").getByRole("button", { name: "Home" }).click();
  await page.getByText("Recent activity").waitFor();
  expect(await shownLength()).toBeLessThan(5 * 1_500);
  expect(errors).toEqual([]);
  await page.close();
});

it("opens a link of an entry at the first click on Home and on Transcriptions, and Tab skips the links of a closed entry", async () => {
  const linked = (id: string, question: string) => ({
    id,
    text: `See [the docs ${id}](https://example.com/${id}) and [more](https://example.com/more${id}).`,
    timestamp: now,
    kind: "assistant",
    question,
  });
  const history = [linked("open", ""), linked("closed", "a question")];
  const { page, errors } = await openMainPage(browser(), "Transcriptions", { ...SCRIPT, get_transcription_history: history });
  await page.getByRole("link", { name: "the docs open" }).click();
  await expect.poll(() => sentCommands(page, "open_external_url"), SETTLED).toEqual([{ url: "https://example.com/open" }]);

  // A closed entry shows two lines: its links stay clickable but out of the Tab order.
  const closed = page.getByTestId("history-entry").filter({ hasText: "the docs closed" });
  await expect(closed.getByRole("link").evaluateAll((links) => links.map((link) => link.tabIndex))).resolves.toEqual([-1, -1]);
  await closed.getByRole("link", { name: "the docs closed" }).click();
  await expect.poll(() => sentCommands(page, "open_external_url"), SETTLED).toHaveLength(2);

  await page.getByRole("navigation").getByRole("button", { name: "Home" }).click();
  await page.getByRole("link", { name: "the docs open" }).click();
  await expect.poll(() => sentCommands(page, "open_external_url"), SETTLED).toHaveLength(3);
  expect(errors).toEqual([]);
  await page.close();
});

it("reaches the last and the first of 10,000 entries of unequal heights with End and Home", async () => {
  const history = dictations(10_000).map((item, n) => ({ ...item, text: `${item.text}${"\nanother line".repeat(n % 7)}` }));
  const { page, errors } = await openMainPage(browser(), "Transcriptions", { ...SCRIPT, get_transcription_history: history });
  await page.getByText(/^Dictation number 9999/).waitFor();
  await page.getByTestId("history-entry").first().click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("End");
  await page.getByText(/^Dictation number 0\b/).waitFor();
  await expect.poll(() => page.getByText(/^Dictation number 0\b/).isVisible(), SETTLED).toBe(true);
  const atEnd = () =>
    page.evaluate(() => {
      const scroller = document.querySelector("main ul")!.parentElement!;
      return scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight;
    });
  await expect.poll(atEnd, SETTLED).toBeLessThan(2);
  await page.keyboard.press("Home");
  await expect.poll(() => page.getByText(/^Dictation number 9999/).isVisible(), SETTLED).toBe(true);
  expect(await listScroll(page)).toBe(0);
  expect(errors).toEqual([]);
  await page.close();
});

it("lets a focused entry go once the focus leaves it", async () => {
  const { page, errors } = await openMainPage(browser(), "Transcriptions", {
    ...SCRIPT,
    get_transcription_history: dictations(2_000),
  });
  const newest = page.getByTestId("history-entry").filter({ hasText: /Dictation number 1999$/ });
  await newest.getByRole("button", { name: "Copy text" }).focus();
  await page.getByRole("navigation").getByRole("button", { name: "Home" }).focus();
  await listScroll(page, true);
  await page.getByText(/^Dictation number 0$/).waitFor();
  await expect.poll(() => newest.count(), SETTLED).toBe(0);
  expect(errors).toEqual([]);
  await page.close();
});
