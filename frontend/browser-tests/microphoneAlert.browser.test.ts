import { expect, it } from "vitest";
import { browserForFile, expectDrawn, openShellPage, sentCommands } from "./chromium";

const browser = browserForFile();

it("shows Home's microphone card for a missing microphone and dismisses it", async () => {
  const { page, errors } = await openShellPage(browser(), "main", {
    get_microphone_status: { supported: true, granted: false, status: "missing", message: "" },
    get_available_microphones: [],
  });
  await page.goto(`${browser().url}/index.html`);
  const card = page.getByRole("alert").filter({ hasText: "No microphone detected" });
  await card.waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "No microphone" }).waitFor();

  await expectDrawn(page);

  await card.getByRole("button", { name: "Open Microphone Settings" }).click();
  await card.getByRole("button", { name: "Dismiss" }).click();
  await card.waitFor({ state: "detached" });
  expect(await sentCommands(page, "open_microphone_settings")).toHaveLength(1);
  expect(errors).toEqual([]);
  await page.close();
});
