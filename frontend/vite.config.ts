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
    // A whole page rendered under happy-dom can take more than the default
    // 5 s on a loaded machine; the tests wait on conditions, not on time.
    testTimeout: 20_000,
  },
});
