import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { fakeShellScripts } from "./fakeShell";
import { serveDirectory } from "./staticServer";

let server: Awaited<ReturnType<typeof serveDirectory>>;
let context: BrowserContext;
let profile: string;

beforeAll(async () => {
  server = await serveDirectory(join(__dirname, "..", "dist"));
  profile = mkdtempSync(join(tmpdir(), "talvero-chromium-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1100, height: 780 },
    args: ["--no-sandbox", "--disable-background-networking", "--no-first-run", "--disable-gpu"],
  });
}, 60_000);

afterAll(async () => {
  await context?.close();
  await server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// Share of the screenshot's pixels that differ from its top-left pixel,
// measured by the browser itself so the test needs no image decoder.
async function nonBackgroundShare(page: Page, png: Buffer): Promise<number> {
  return page.evaluate(async (dataUrl) => {
    const image = new Image();
    image.src = dataUrl;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context2d = canvas.getContext("2d")!;
    context2d.drawImage(image, 0, 0);
    const pixels = context2d.getImageData(0, 0, image.width, image.height).data;
    let differing = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i] !== pixels[0] || pixels[i + 1] !== pixels[1] || pixels[i + 2] !== pixels[2]) differing += 1;
    }
    return differing / (pixels.length / 4);
  }, `data:image/png;base64,${png.toString("base64")}`);
}

it("renders the main shell with its sidebar and no console errors", async () => {
  const page = await context.newPage();
  for (const script of fakeShellScripts()) await page.addInitScript(script);
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("response", (response) => {
    if (response.status() >= 400) errors.push(`${response.status()} ${response.url()}`);
  });

  await page.goto(`${server.url}/index.html`);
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
  expect(await nonBackgroundShare(page, screenshot)).toBeGreaterThan(0.01);
  expect(errors).toEqual([]);
  await page.close();
}, 60_000);
