import { defineConfig } from "@playwright/test";

// The page's figures through the loopback host; run by scripts/bench-ui, never by the tests.
export default defineConfig({
  testDir: "bench",
  testMatch: "**/*.bench.ts",
  workers: 1,
  retries: 0,
  reporter: "list",
  timeout: 300_000,
  use: {
    browserName: "chromium",
    headless: true,
    locale: "en",
    viewport: { width: 860, height: 710 },
    launchOptions: { executablePath: process.env.CHROMIUM_PATH || "/usr/bin/chromium" },
    trace: "off",
  },
});
