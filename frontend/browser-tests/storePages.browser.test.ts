import { expect, it } from "vitest";
import { browserForFile, expectDrawn, openMainPage, sentCommands } from "./chromium";

const browser = browserForFile();

// What the page does after an action may take seconds on a busy machine.
const SETTLED = { timeout: 15_000 };

// A user with the multilingual model installed, in local mode, with words.
const SCRIPT = {
  get_settings: {
    transcriptionMode: "local",
    sttEngine: "canary",
    language: "de",
    dictionary: [{ from: "my email", to: "ana@example.com" }],
    promptWords: ["Talvero"],
    transcriptionHistory: [{ id: "1", text: "kept native-side", timestamp: 1 }],
  },
  check_canary_model: { downloaded: true, modelPath: "/m/canary" },
};

it("draws the Settings page and saves a language chosen in its select", async () => {
  const { page, errors } = await openMainPage(browser(), "Settings", SCRIPT);
  for (const heading of ["Transcription", "Audio", "Controls", "App Behavior"]) {
    await expect(page.getByRole("heading", { name: heading, level: 2 }).isVisible()).resolves.toBe(true);
  }
  await expectDrawn(page, "settings.png");

  await page.getByRole("combobox", { name: "Primary language" }).click();
  await page.getByRole("option", { name: "Irish" }).click();
  await page.getByRole("combobox", { name: "Primary language" }).getByText("Irish").waitFor();

  const saved = await sentCommands(page, "update_settings");
  expect(saved).toHaveLength(1);
  expect(saved[0].settings).toMatchObject({ language: "ga", sttEngine: "canary", promptWords: ["Talvero"] });
  expect(saved[0].settings).not.toHaveProperty("transcriptionHistory");
  expect(errors).toEqual([]);
  await page.close();
});

it("draws the Dictionary page and adds a word from its dialog, which Escape leaves open", async () => {
  const { page, errors } = await openMainPage(browser(), "Dictionary", SCRIPT);
  await page.getByText("my email").waitFor();
  await expectDrawn(page, "dictionary.png");

  await page.getByRole("button", { name: "Add word" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("tab", { name: "Listen for word" }).click();
  const input = dialog.getByLabel("Word or phrase");
  await input.fill("  Vite  ");
  await expect(dialog.getByText("7 / 500 characters used").isVisible()).resolves.toBe(true);
  await input.press("Escape");
  await input.press("Enter");
  await expect(dialog.isVisible()).resolves.toBe(true);
  await expectDrawn(page, "dictionary-add-word.png");

  await dialog.getByRole("button", { name: "Add word" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByText("Vite", { exact: true }).waitFor();
  const saved = await sentCommands(page, "update_settings");
  expect(saved.map((args) => (args.settings as { promptWords: string[] }).promptWords)).toEqual([["Talvero", "Vite"]]);
  expect(errors).toEqual([]);
  await page.close();
});

it("draws only the rows in view of 5,000 words, replacements first, and deletes by position", async () => {
  const dictionary = Array.from({ length: 2_500 }, (_, n) => ({ from: `spoken ${n}`, to: `written ${n}` }));
  const promptWords = Array.from({ length: 2_500 }, (_, n) => `word${n}`);
  const { page, errors } = await openMainPage(browser(), "Dictionary", { ...SCRIPT, get_settings: { dictionary, promptWords } });
  const rows = page.getByRole("listitem");
  await page.getByText("spoken 0", { exact: true }).waitFor();
  expect(await rows.count()).toBeLessThan(80);
  expect(await rows.first().textContent()).toBe("spoken 0aswritten 0");

  // Scrolled to its end, the list shows the last words.
  await page.evaluate(() => {
    const scroller = document.querySelector("main ul")!.closest(".overflow-y-auto")!;
    scroller.scrollTop = scroller.scrollHeight;
  });
  await page.getByText("word2499", { exact: true }).waitFor();
  const last = rows.filter({ hasText: /^word2498listen$/ });
  await last.hover();
  await last.getByRole("button", { name: "Delete" }).click();
  await expect.poll(async () => (await sentCommands(page, "update_settings")).length, SETTLED).toBe(1);
  const saved = (await sentCommands(page, "update_settings"))[0].settings as typeof SCRIPT.get_settings;
  expect(saved.promptWords).toEqual([...promptWords.slice(0, 2_498), "word2499"]);
  expect(saved.dictionary).toHaveLength(2_500);
  await expect.poll(() => page.getByText("word2498", { exact: true }).count(), SETTLED).toBe(0);
  expect(await rows.count()).toBeLessThan(80);
  expect(errors).toEqual([]);
  await page.close();
});
