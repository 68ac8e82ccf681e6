import { expect, it } from "vitest";
import { browserForFile, expectDrawn, openMainPage, sentCommands } from "./chromium";

const browser = browserForFile();

it("draws the Account page and arms the reset only for the typed phrase", async () => {
  const { page, errors } = await openMainPage(browser(), "Account");
  await page.getByText("ana@example.com").waitFor();
  for (const heading of ["Profile", "Data & Privacy"]) {
    await expect(page.getByRole("heading", { name: heading, level: 2 }).isVisible()).resolves.toBe(true);
  }
  await expectDrawn(page);

  await page.getByRole("button", { name: "Reset App" }).click();
  const dialog = page.getByRole("dialog");
  const field = dialog.getByPlaceholder("Type reset app to confirm");
  await field.pressSequentially("Reset app ");
  await expect(dialog.getByRole("button", { name: "Reset App" }).isDisabled()).resolves.toBe(true);
  await field.press("Backspace");
  await expect(dialog.getByRole("button", { name: "Reset App" }).isEnabled()).resolves.toBe(true);
  await expectDrawn(page);
  await dialog.getByRole("button", { name: "Cancel" }).click();
  await dialog.waitFor({ state: "detached" });
  expect(await sentCommands(page, "reset_app_to_fresh_start")).toEqual([]);
  expect(errors).toEqual([]);
  await page.close();
});

it("draws the Help page and sends a support request from its last item", async () => {
  const { page, errors } = await openMainPage(browser(), "Help");
  await page.getByRole("button", { name: "Required permissions and how to set them" }).click();
  await page.getByText("so it needs an X11 session").waitFor();
  await expectDrawn(page);

  await page.getByRole("button", { name: "Contact support" }).click();
  await expect(page.getByText("so it needs an X11 session").isVisible()).resolves.toBe(false);
  await page.getByPlaceholder("Tell us what's going on...").fill("The overlay never shows");
  await page.getByRole("button", { name: "Send support request" }).click();
  await page.getByText("We'll get back to you at ana@example.com.").waitFor();
  expect(await sentCommands(page, "submit_support_request")).toEqual([
    { payload: { message: "The overlay never shows", email: "ana@example.com" } },
  ]);
  await expectDrawn(page);
  expect(errors).toEqual([]);
  await page.close();
});

it("draws the Feedback page and submits a rating with ideas", async () => {
  const { page, errors } = await openMainPage(browser(), "Feedback");
  await page.getByRole("button", { name: "4 of 5" }).click();
  await page.getByPlaceholder("Tell us what we can do better...").fill("More languages offline");
  await expectDrawn(page);
  await page.getByRole("button", { name: "Submit Feedback" }).click();
  await page.getByText("Thanks for your feedback!").waitFor();
  expect(await sentCommands(page, "submit_feedback")).toEqual([
    { payload: { rating: 4, message: "More languages offline", email: null } },
  ]);
  expect(errors).toEqual([]);
  await page.close();
});
