import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

// A worker has no document: the entity decoder's browser build uses one, so
// the worker bundle takes its table-based build.
const workerBuilds: Record<string, string> = {
  "decode-named-character-reference": fileURLToPath(
    new URL("./node_modules/decode-named-character-reference/index.js", import.meta.url),
  ),
};

// The built pages are served from a table compiled into the executable, so
// every reference in index.html must be relative ("./assets/...").
export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // Every font, sound and image stays a file of its own in the table.
    assetsInlineLimit: 0,
  },
  worker: {
    plugins: () => [{ name: "worker-builds", enforce: "pre" as const, resolveId: (source: string) => workerBuilds[source] ?? null }],
  },
  server: {
    host: "127.0.0.1",
    port: 5173,
    strictPort: true,
  },
  test: {
    environment: "happy-dom",
    setupFiles: ["./src/test-setup.ts"],
    include: ["src/**/*.test.{ts,tsx}", "bridge/**/*.test.{ts,tsx}"],
    // A whole main window renders in a few of these tests; a loaded machine
    // takes seconds for the first one, which is not a hang.
    testTimeout: 20_000,
  },
});
