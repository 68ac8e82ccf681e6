import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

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
