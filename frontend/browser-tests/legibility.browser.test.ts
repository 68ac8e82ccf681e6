import type { Locator, Page } from "playwright-core";
import { expect, it } from "vitest";
import { browserForFile, openMainPage, openShellPage } from "./chromium";
import { focusRing, textContrast } from "./legibility";

// Texts a reader must be able to read (WCAG AA: 4.5:1 for small text) and the
// keyboard focus on the blue primary buttons, measured in the drawn pages.
const browser = browserForFile();

const SIGNED_OUT = { completed: false, hasSignedInBefore: false, platform: "linux", authenticated: false };
// A signed-in user in onboarding, past step `completed`.
const onboarding = (completed: number) => ({
  onboarding_get_state: {
    completed: false,
    hasSignedInBefore: true,
    platform: "linux",
    authenticated: true,
    offline: false,
    email: "ana@example.com",
    profile: { completed_step: completed, full_name: "Ana" },
    completed_step: completed,
  },
});

async function opened(script: Record<string, unknown>): Promise<{ page: Page; errors: string[] }> {
  const shell = await openShellPage(browser(), "main", script);
  await shell.page.goto(`${browser().url}/index.html`);
  return shell;
}

it.each<[string, () => Promise<{ page: Page; errors: string[]; text: Locator }>]>([
  [
    "the sign-in page's note after a reset was sent",
    async () => {
      const shell = await opened({ onboarding_get_state: { ...SIGNED_OUT, hasSignedInBefore: true } });
      await shell.page.getByRole("button", { name: "Forgot password?" }).click({ timeout: 15_000 });
      await shell.page.getByRole("dialog").getByLabel("Email").fill("ana@example.com");
      await shell.page.getByRole("dialog").getByRole("button", { name: /send/i }).click();
      await shell.page.getByRole("dialog").waitFor({ state: "detached" });
      return { ...shell, text: shell.page.locator("form > p").last() };
    },
  ],
  [
    "the last onboarding step's line under its heading",
    async () => {
      const shell = await opened(onboarding(8));
      return { ...shell, text: shell.page.getByText("Start dictating anywhere.") };
    },
  ],
])("draws %s at 4.5:1 or more", async (_, open) => {
  const { page, errors, text } = await open();
  await text.waitFor({ timeout: 15_000 });
  expect(await textContrast(text)).toBeGreaterThanOrEqual(4.5);
  expect(errors).toEqual([]);
  await page.close();
});

it.each<[string, () => Promise<{ page: Page; errors: string[]; button: Locator }>]>([
  [
    "Sign up",
    async () => {
      const shell = await opened({ onboarding_get_state: SIGNED_OUT });
      return { ...shell, button: shell.page.getByRole("button", { name: "Sign up", exact: true }) };
    },
  ],
  [
    "Continue",
    async () => {
      const shell = await opened(onboarding(1));
      return { ...shell, button: shell.page.getByRole("button", { name: "Continue" }) };
    },
  ],
  [
    "Save word",
    async () => {
      const shell = await openMainPage(browser(), "Dictionary");
      await shell.page.getByRole("button", { name: "Add word" }).click();
      return { ...shell, button: shell.page.getByRole("dialog").getByRole("button", { name: "Save word" }) };
    },
  ],
])("rings the focused %s button apart from its blue", async (_, open) => {
  const { page, errors, button } = await open();
  await button.waitFor({ timeout: 15_000 });
  const ring = await focusRing(page, button);
  // The pixels right at its edge stand out from the fill, and the ring
  // changes at least as many pixels as a two-pixel line around it would.
  expect(ring.edgeContrast).toBeGreaterThanOrEqual(3);
  expect(ring.changedPerOutlinePixel).toBeGreaterThanOrEqual(1.5);
  expect(errors).toEqual([]);
  await page.close();
});
