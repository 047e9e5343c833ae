import type { BrowserContext } from "@playwright/test";

/** Tests talk to 127.0.0.1 only: any other request (a service's logo, say) is dropped. */
export async function keepToLoopback(context: BrowserContext): Promise<void> {
  await context.route("**/*", (route) => {
    const { protocol, hostname } = new URL(route.request().url());
    const local = (protocol === "http:" || protocol === "ws:") && hostname === "127.0.0.1";
    return local ? route.continue() : route.abort("blockedbyclient");
  });
}
