import { test as base, type Page } from "@playwright/test";
import { startFakeServices, startTestHost, type ApiFault, type FakeServices, type TestHost } from "../host";
import { keepToLoopback } from "../loopbackOnly";

export const test = base.extend<{ app: Page }, { apiFaults: ApiFault[]; services: FakeServices; host: TestHost }>({
  // What the fake web API gets wrong; a file that sets it runs with fakes and a host of its own.
  apiFaults: [[], { scope: "worker", option: true }],
  // One set of fakes and one host per worker; both are stopped, and the host's folders removed, when it ends.
  services: [
    async ({ apiFaults }, use) => {
      const services = await startFakeServices(apiFaults);
      try {
        await use(services);
      } finally {
        await services.stop();
      }
    },
    { scope: "worker" },
  ],
  host: [
    async ({ services }, use) => {
      const host = await startTestHost(services.env);
      try {
        await use(host);
      } finally {
        await host.stop();
      }
    },
    { scope: "worker" },
  ],
  app: async ({ page, context, host }, use) => {
    await keepToLoopback(context);
    await page.goto(host.url);
    await use(page);
  },
});

export { expect } from "@playwright/test";
