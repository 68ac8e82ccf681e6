import { expect, it } from "vitest";
import { browserForFile, openShellPage, pixelShares } from "./chromium";

const browser = browserForFile();

it("renders the main shell with its sidebar and no console errors", async () => {
  const { page, errors } = await openShellPage(browser());

  await page.goto(`${browser().url}/index.html`);
  const nav = page.getByRole("navigation");
  await nav.getByRole("button", { name: "Transcriptions" }).waitFor({ timeout: 15_000 });
  for (const entry of ["Home", "Dictionary", "Orvel", "Settings", "Help", "Feedback", "Account"]) {
    await expect(nav.getByRole("button", { name: entry }).isVisible()).resolves.toBe(true);
  }
  await expect(nav.getByRole("button", { name: "Home" }).getAttribute("aria-current")).resolves.toBe("page");

  await nav.getByRole("button", { name: "Settings" }).click();
  await page.getByRole("heading", { name: "Settings" }).waitFor();

  const calls = await page.evaluate(() => (window as unknown as { __fakeShellCalls: string[] }).__fakeShellCalls);
  expect(calls).toEqual(expect.arrayContaining(["onboarding_get_state", "get_settings", "get_auth_state"]));
  await expect(page.evaluate(() => typeof (window as unknown as { nativeAPI?: unknown }).nativeAPI)).resolves.toBe(
    "object",
  );

  const screenshot = await page.screenshot({ type: "png" });
  expect((await pixelShares(page, screenshot)).differing).toBeGreaterThan(0.01);
  expect(errors).toEqual([]);
  await page.close();
}, 60_000);
