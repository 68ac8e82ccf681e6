import { afterAll, beforeAll, expect, it } from "vitest";
import { keepScreenshot, openShellPage, pixelShares, startBrowser, type Browser } from "./chromium";

let browser: Browser;

beforeAll(async () => {
  browser = await startBrowser({ width: 1100, height: 900 });
}, 60_000);

afterAll(async () => {
  await browser?.close();
});

it("renders the Orvel page with its switches, levels and trigger fields", async () => {
  const { page, errors } = await openShellPage(browser);
  await page.goto(`${browser.url}/index.html`);
  await page.getByRole("navigation").getByRole("button", { name: "Orvel" }).click();
  await page.getByRole("heading", { name: "Orvel" }).waitFor({ timeout: 15_000 });

  const refinement = page.getByRole("switch", { name: "AI Refinement" });
  await refinement.click();
  await page.getByRole("button", { name: "Balanced" }).waitFor();
  await page.getByLabel("Assistant trigger").fill("Hey Orvel");
  await expect(page.getByText("Hey Orvel, what's the population of London?").isVisible()).resolves.toBe(true);
  for (const label of ["Text editing trigger", "Screenshot trigger", "Open app trigger"]) {
    await expect(page.getByLabel(label).isVisible()).resolves.toBe(true);
  }

  const png = await page.screenshot({ type: "png", animations: "disabled" });
  keepScreenshot("orvel-page.png", png);
  expect((await pixelShares(page, png)).differing).toBeGreaterThan(0.05);

  const calls = await page.evaluate(() => (window as unknown as { __fakeShellCalls: string[] }).__fakeShellCalls);
  expect(calls).toContain("update_settings");
  expect(errors).toEqual([]);
  await page.close();
}, 60_000);
