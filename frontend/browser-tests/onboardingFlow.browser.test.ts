import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { browserForFile, openShellPage, pixelShares, sentCommands } from "./chromium";

const browser = browserForFile();

// Keeps a new user's account as the native side would across the onboarding
// commands; every other command goes to the fake shell underneath.
function statefulAccount() {
  const w = window as unknown as { webkit: { messageHandlers: { tlv: { postMessage(text: string): unknown } } } };
  const shell = w.webkit.messageHandlers.tlv;
  const original = shell.postMessage.bind(shell);
  const account = { authenticated: false, completed: false, email: null as string | null, profile: {} as Record<string, unknown> };
  const authState = () => ({
    authenticated: account.authenticated,
    offline: false,
    user: account.authenticated ? { email: account.email } : null,
    profile: account.authenticated ? account.profile : null,
    needsOnboarding: !account.completed,
    lastSyncedAt: null,
  });
  const answer = (text: string, value: unknown) => {
    original(text); // kept in the fake shell's record of sent commands
    return Promise.resolve({ ok: true, value });
  };
  shell.postMessage = (text: string) => {
    const { cmd, payload } = JSON.parse(text) as { cmd: string; payload: Record<string, unknown> };
    switch (cmd) {
      case "onboarding_get_state":
        return answer(text, {
          completed: account.completed,
          hasSignedInBefore: false,
          platform: "linux",
          authenticated: account.authenticated,
          offline: false,
          email: account.email,
          profile: authState().profile,
          completed_step: account.profile.completed_step ?? 0,
        });
      case "signup": {
        const data = payload.data as { email: string };
        account.authenticated = true;
        account.email = data.email;
        return answer(text, { success: true, authState: authState() });
      }
      case "update_user":
        Object.assign(account.profile, payload.data);
        return answer(text, { success: true, authState: authState() });
      case "onboarding_complete":
        account.completed = true;
        return answer(text, null);
      case "get_auth_state":
        return answer(text, authState());
      default:
        return original(text);
    }
  };
}

async function expectDrawn(page: Page) {
  const screenshot = await page.screenshot({ type: "png", animations: "disabled" });
  expect((await pixelShares(page, screenshot)).differing).toBeGreaterThan(0.02);
}

async function continueFrom(page: Page, heading: string) {
  await page.getByRole("heading", { name: heading, level: 1 }).waitFor({ timeout: 15_000 });
  await expectDrawn(page);
  await page.getByRole("button", { name: "Continue" }).click();
}

it("walks a new user from sign-up through every shown step to the main view", async () => {
  const { page, errors } = await openShellPage(browser(), "main", {
    get_settings: { language: "en", shortcut: "Fn", promptWords: [], dictionary: [] },
    get_accessibility_status: { supported: true, granted: true, status: "granted", message: "" },
  });
  await page.addInitScript(`(${statefulAccount.toString()})();`);
  await page.goto(`${browser().url}/index.html`);

  await page.getByRole("heading", { name: "Get started with Talvero 👋" }).waitFor({ timeout: 15_000 });
  // An image has no size, and so is not visible, until its file has loaded.
  await page.getByRole("img", { name: "Illustration" }).waitFor({ state: "visible", timeout: 15_000 });
  await expectDrawn(page);
  await page.getByLabel("Email").fill("ana@example.com");
  await page.getByLabel("Password", { exact: true }).fill("s3cret-pw");
  await page.getByRole("checkbox").check();
  await page.getByRole("button", { name: "Sign up" }).click();

  await page.getByLabel("Name").waitFor({ timeout: 15_000 });
  await page.getByLabel("Name").fill("Ana");
  await continueFrom(page, "What should we call you?");

  await page.getByRole("radio", { name: "Friend" }).click();
  await continueFrom(page, "Welcome, Ana!");

  await page.getByRole("radio", { name: "German" }).click();
  await continueFrom(page, "What primary language do you speak?");

  await page.getByRole("button", { name: "Granted" }).first().waitFor();
  await continueFrom(page, "Set up Talvero on your computer");

  await continueFrom(page, "How to start dictating");

  await page.getByRole("heading", { name: "All set! You're good to go 🎉" }).waitFor();
  await expectDrawn(page);
  await page.getByRole("button", { name: "Start using Talvero" }).click();

  await page.getByRole("navigation").getByRole("button", { name: "Home" }).waitFor({ timeout: 15_000 });
  const profiles = (await sentCommands(page, "update_user")).map((args) => args.data as Record<string, unknown>);
  expect(profiles.map((profile) => profile.completed_step)).toEqual([2, 3, 5, 7, 8, 9]);
  expect(profiles.at(-1)).toMatchObject({ full_name: "Ana", how_you_hear: "Friend", language: "de", shortcutKeys: "Fn" });
  const settings = (await sentCommands(page, "update_settings")).map((args) => args.settings);
  expect(settings[0]).toMatchObject({
    promptWords: ["Ana"],
    dictionary: [{ from: "my email address", to: "ana@example.com" }],
  });
  expect(settings.at(-1)).toEqual({
    shortcut: "Fn",
    transcriptionMode: "remote",
    language: "de",
    assistantWebSearchEnabled: true,
    aiCleanup: { enabled: true },
  });
  await expect(sentCommands(page, "onboarding_complete")).resolves.toHaveLength(1);
  expect(errors).toEqual([]);
  await page.close();
}, 90_000);
