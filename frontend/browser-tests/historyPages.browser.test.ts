import { expect, it } from "vitest";
import { browserForFile, expectDrawn, openMainPage, sentCommands } from "./chromium";

const browser = browserForFile();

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
