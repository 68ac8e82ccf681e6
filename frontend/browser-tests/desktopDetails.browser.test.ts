import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { browserForFile, keepScreenshot, openMainPage, openShellPage } from "./chromium";

// Page details found on the desktop: focus, overflow, layout shifts, scroll
// positions, toasts that are readable and in the pages' font, and settings
// links that say why they cannot open.
const browser = browserForFile();

const LONG_WORD = "Pneumonoultramicroscopicsilicovolcanoconiosis".repeat(4);
const NO_SOUND_SETTINGS =
  "No sound settings were found for this desktop. Install a volume control such as pavucontrol, then try again.";

// WCAG contrast of two CSS colours as the page computes them ("rgb(...)").
async function contrast(page: Page, foreground: string, background: string): Promise<number> {
  return page.evaluate(
    ([fg, bg]) => {
      const channels = (colour: string) => colour.match(/[\d.]+/g)!.slice(0, 3).map(Number);
      const luminance = (colour: string) => {
        const [r, g, b] = channels(colour).map((c) => {
          const s = c / 255;
          return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const [light, dark] = [luminance(fg), luminance(bg)].sort((a, b) => b - a);
      return (light + 0.05) / (dark + 0.05);
    },
    [foreground, background],
  );
}

it("focuses the first input of each tab of the add-word dialog", async () => {
  const { page, errors } = await openMainPage(browser(), "Dictionary");
  await page.getByRole("button", { name: "Add word" }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog.getByLabel("When you say").evaluate((input) => input === document.activeElement)).resolves.toBe(true);

  await dialog.getByRole("tab", { name: "Listen for word" }).click();
  const listen = dialog.getByLabel("Word or phrase");
  await listen.waitFor();
  await expect(listen.evaluate((input) => input === document.activeElement)).resolves.toBe(true);
  // The first keys land in the field.
  await page.keyboard.type("Vite");
  await expect(listen.inputValue()).resolves.toBe("Vite");

  await dialog.getByRole("tab", { name: "Replace word" }).click();
  await expect(dialog.getByLabel("When you say").evaluate((input) => input === document.activeElement)).resolves.toBe(true);
  expect(errors).toEqual([]);
  await page.close();
});

it("wraps a long word inside its Dictionary row, clear of the delete icon", async () => {
  const { page, errors } = await openMainPage(browser(), "Dictionary", {
    get_settings: { dictionary: [{ from: LONG_WORD, to: "x" }], promptWords: [LONG_WORD] },
  });
  const rows = page.getByRole("listitem");
  await rows.first().waitFor();
  for (const row of await rows.all()) {
    await row.hover();
    const word = await row.getByText(LONG_WORD, { exact: true }).boundingBox();
    const icon = await row.getByRole("button", { name: "Delete" }).boundingBox();
    const box = await row.boundingBox();
    expect(word!.x + word!.width).toBeLessThanOrEqual(icon!.x);
    expect(icon!.x + icon!.width).toBeLessThanOrEqual(box!.x + box!.width);
  }
  // Nothing on the page is wider than the window.
  const sideways = await page.evaluate(() =>
    [...document.querySelectorAll("*")].some((element) => element.scrollWidth > element.clientWidth + 1 &&
      ["auto", "scroll"].includes(getComputedStyle(element).overflowX)),
  );
  expect(sideways).toBe(false);
  expect(errors).toEqual([]);
  await page.close();
});

it("shows why the sound settings cannot open, in a readable toast in the pages' font", async () => {
  const { page, errors } = await openMainPage(browser(), "Settings", {
    open_sound_input_settings: { failWith: NO_SOUND_SETTINGS },
  });
  await page.getByRole("button", { name: "Open system sound settings" }).click();
  const description = page.getByText(NO_SOUND_SETTINGS);
  await description.waitFor();
  const toast = page.locator("[data-sonner-toast]").filter({ has: description });
  const colours = await toast.evaluate((element) => {
    const text = element.querySelector("[data-description]")!;
    return {
      background: getComputedStyle(element).backgroundColor,
      description: getComputedStyle(text).color,
      font: getComputedStyle(text).fontFamily,
    };
  });
  expect(await contrast(page, colours.description, colours.background)).toBeGreaterThanOrEqual(4.5);
  expect(colours.font).toMatch(/^"?Mona Sans"?,/);
  expect(errors).toEqual([]);
  await page.close();
});

it("keeps the sign-in form in place and drops a stale error once a reset is sent", async () => {
  const { page, errors } = await openShellPage(browser(), "main", {
    onboarding_get_state: { completed: false, hasSignedInBefore: true, platform: "linux", authenticated: false },
    login: { success: false, message: "Invalid login credentials" },
  });
  await page.goto(`${browser().url}/index.html`);
  const heading = page.getByRole("heading", { name: "Get started with Talvero 👋" });
  await heading.waitFor({ timeout: 15_000 });
  keepScreenshot("sign-in.png", await page.screenshot({ type: "png" }));
  const top = async () => (await heading.boundingBox())!.y;
  const before = await top();

  await page.getByRole("button", { name: "Login" }).click();
  await page.getByText("Required").first().waitFor();
  expect(await top()).toBe(before);

  await page.getByLabel("Email").fill("ana@example.com");
  await page.getByLabel("Password", { exact: true }).fill("wrong");
  await page.getByRole("button", { name: "Login" }).click();
  const failure = page.getByText("Invalid email or password.");
  await failure.waitFor();
  expect(await top()).toBe(before);

  await page.getByRole("button", { name: "Forgot password?" }).click();
  await page.getByRole("dialog").getByRole("button", { name: /send/i }).click();
  await page.getByRole("dialog").waitFor({ state: "detached" });
  await failure.waitFor({ state: "detached" });
  expect(errors).toEqual([]);
  await page.close();
});

it("scrolls the language chosen before into view on the language step", async () => {
  const { page, errors } = await openShellPage(browser(), "main", {
    onboarding_get_state: {
      completed: false,
      hasSignedInBefore: true,
      platform: "linux",
      authenticated: true,
      offline: false,
      email: "ana@example.com",
      profile: { completed_step: 4, language: "uk" },
      completed_step: 4,
    },
  });
  await page.goto(`${browser().url}/index.html`);
  const chosen = page.getByRole("radio", { name: "Ukrainian" });
  await chosen.waitFor({ timeout: 15_000 });
  await expect(chosen.getAttribute("aria-checked")).resolves.toBe("true");
  const inView = await chosen.evaluate((radio) => {
    const list = radio.closest('[role="radiogroup"]')!.getBoundingClientRect();
    const box = radio.getBoundingClientRect();
    return box.top >= list.top && box.bottom <= list.bottom && box.bottom <= window.innerHeight;
  });
  expect(inView).toBe(true);
  expect(errors).toEqual([]);
  await page.close();
});
