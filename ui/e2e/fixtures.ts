import { test as base, type Page } from "@playwright/test";
import { startTestHost, type TestHost } from "./host";

export const test = base.extend<{ app: Page }, { host: TestHost }>({
  // One host per worker; it is stopped and its folders removed when the worker ends.
  host: [
    async ({}, use) => {
      const host = await startTestHost();
      try {
        await use(host);
      } finally {
        await host.stop();
      }
    },
    { scope: "worker" },
  ],
  app: async ({ page, host }, use) => {
    await page.goto(host.url);
    await use(page);
  },
});

export { expect } from "@playwright/test";
