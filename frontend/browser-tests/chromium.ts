import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, expect } from "vitest";
import { fakeShellScripts, type SentCommand } from "./fakeShell";
import { serveDirectory } from "./staticServer";

export interface Browser {
  url: string;
  context: BrowserContext;
  close(): Promise<void>;
}

// Debian's Chromium on a throw-away profile, pointed at the built pages.
export async function startBrowser(viewport = { width: 1100, height: 780 }): Promise<Browser> {
  const server = await serveDirectory(join(__dirname, "..", "dist"));
  const profile = mkdtempSync(join(tmpdir(), "talvero-chromium-"));
  let context: BrowserContext;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: "/usr/bin/chromium",
      headless: true,
      viewport,
      args: ["--no-sandbox", "--disable-background-networking", "--no-first-run", "--disable-gpu"],
    });
  } catch (error) {
    await server.close();
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    url: server.url,
    context,
    async close() {
      await context.close();
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** One browser for the tests of a file: started before them, closed after. */
export function browserForFile(viewport?: { width: number; height: number }): () => Browser {
  let browser: Browser | undefined;
  beforeAll(async () => {
    browser = await startBrowser(viewport);
  }, 60_000);
  afterAll(async () => {
    await browser?.close();
  });
  return () => browser!;
}

// A page of window `windowLabel` talking to the fake shell through the real
// bridge, with every console error, page error and failed request collected.
export async function openShellPage(
  browser: Browser,
  windowLabel = "main",
  script: Record<string, unknown> = {},
): Promise<{ page: Page; errors: string[] }> {
  const page = await browser.context.newPage();
  for (const source of fakeShellScripts(windowLabel, script)) await page.addInitScript(source);
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("response", (response) => {
    if (response.status() >= 400) errors.push(`${response.status()} ${response.url()}`);
  });
  return { page, errors };
}

/** The commands the page has sent to the fake shell, with their arguments. */
export async function sentCommands(page: Page, cmd: string): Promise<Record<string, unknown>[]> {
  return page.evaluate(
    (name) =>
      (window as unknown as { __fakeShellSent: SentCommand[] }).__fakeShellSent
        .filter((sent) => sent.cmd === name)
        .map((sent) => sent.args),
    cmd,
  );
}

// Shares of a screenshot's pixels that differ from its top-left pixel (colour
// or alpha) and that are light and mostly opaque (text, icons, bars on a dark
// pill). Measured by the browser itself so the test needs no image decoder.
export async function pixelShares(page: Page, png: Buffer): Promise<{ differing: number; light: number }> {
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
    let light = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if ([0, 1, 2, 3].some((c) => pixels[i + c] !== pixels[c])) differing += 1;
      if (pixels[i] > 150 && pixels[i + 1] > 150 && pixels[i + 2] > 150 && pixels[i + 3] > 128) light += 1;
    }
    const count = pixels.length / 4;
    return { differing: differing / count, light: light / count };
  }, `data:image/png;base64,${png.toString("base64")}`);
}

// Delivers one event to the page the way the shell does, through the bridge's
// entry point.
export async function deliver(page: Page, event: string, payload: unknown) {
  await page.evaluate(
    ([name, data]) =>
      (window as unknown as { __TLV_BRIDGE__: { _emit(m: unknown): void } }).__TLV_BRIDGE__._emit({
        event: name,
        payload: data,
      }),
    [event, payload] as const,
  );
}

// Keeps a screenshot in test-results/ for a person to look at.
export function keepScreenshot(name: string, png: Buffer) {
  const folder = join(__dirname, "..", "test-results");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, name), png);
}

/** The main window over the fake shell (`script` as in openShellPage), showing the sidebar's page `name`. */
export async function openMainPage(
  browser: Browser,
  name: string,
  script: Record<string, unknown> = {},
): Promise<{ page: Page; errors: string[] }> {
  const opened = await openShellPage(browser, "main", script);
  await opened.page.goto(`${browser.url}/index.html`);
  await opened.page.getByRole("navigation").getByRole("button", { name }).click({ timeout: 15_000 });
  await opened.page.getByRole("heading", { name, level: 1 }).waitFor({ state: "attached" });
  return opened;
}

/** Takes a full-page screenshot, keeps it as `keepAs` when given, and checks that it is not blank. */
export async function expectDrawn(page: Page, keepAs?: string) {
  const screenshot = await page.screenshot({ type: "png", fullPage: true, animations: "disabled" });
  if (keepAs) keepScreenshot(keepAs, screenshot);
  expect((await pixelShares(page, screenshot)).differing).toBeGreaterThan(0.02);
}
