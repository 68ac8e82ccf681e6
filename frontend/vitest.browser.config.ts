import { defineConfig } from "vitest/config";

// Page tests in Debian's Chromium against the built pages in dist/.
export default defineConfig({
  test: {
    environment: "node",
    include: ["browser-tests/**/*.browser.test.ts"],
    testTimeout: 60_000,
  },
});
