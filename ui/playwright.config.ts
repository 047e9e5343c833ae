import { defineConfig } from "@playwright/test";

// The built page on Vite's preview server, for the scripted core.
const PREVIEW_PORT = Number(process.env.QUILLBAY_PREVIEW_PORT || 47391);

export default defineConfig({
  testDir: "e2e",
  workers: 1,
  retries: 0,
  fullyParallel: false,
  forbidOnly: !!process.env.CI,
  reporter: "list",
  use: {
    browserName: "chromium",
    headless: true,
    locale: "en-US",
    colorScheme: "light",
    viewport: { width: 860, height: 710 },
    // Debian's chromium, never a downloaded browser.
    launchOptions: { executablePath: process.env.CHROMIUM_PATH || "/usr/bin/chromium" },
    trace: "off",
  },
  projects: [
    {
      name: "scripted",
      testDir: "e2e/scripted",
      use: { baseURL: `http://127.0.0.1:${PREVIEW_PORT}` },
    },
    { name: "loopback", testDir: "e2e/loopback" },
  ],
  webServer: {
    command: `npx vite build --logLevel warn && npx vite preview --host 127.0.0.1 --port ${PREVIEW_PORT} --strictPort`,
    url: `http://127.0.0.1:${PREVIEW_PORT}/`,
    reuseExistingServer: false,
    timeout: 120_000,
  },
});
