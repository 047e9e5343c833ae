// A scripted core behind the desktop transport: the page's calls reach these
// handlers in the test, which answer them and may send events.
import { test as base, expect, type Page } from "@playwright/test";
import { HistoryTables } from "../history";
import { startTestHost, type TestHost } from "../host";
import { keepToLoopback } from "../loopbackOnly";

export type Call = { cmd: string; args: Record<string, unknown> };
/** A handler answers with a value, or throws the failure: an `{code}` object or a refusal text. */
export type Handler = (call: Call) => unknown;

const NEVER = new Promise<never>(() => {});

export class ScriptedCore {
  readonly calls: Call[] = [];
  private readonly handlers = new Map<string, Handler>([
    ["plugin:updater|check", () => null],
    ["abaninja_is_signed_in", () => false],
    ["swidoc_silent_sign_in", () => false],
    ["plugin:path|resolve_directory", () => "/home/user/Documents"],
    ["plugin:path|join", ({ args }) => (args.paths as string[]).join("/")],
    ["abaninja_tenants", () => []],
  ]);

  constructor(private readonly page: Page) {}

  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  /** The command never answers, as `update_relaunch` does. */
  hang(cmd: string): this {
    return this.on(cmd, () => NEVER);
  }

  names(): string[] {
    return this.calls.map((call) => call.cmd);
  }

  emit(event: string, payload: unknown): Promise<void> {
    return this.page.evaluate(([name, data]) => window.__QUILLBAY__!.emit(name as string, data), [event, payload]);
  }

  async answer(message: string): Promise<string> {
    const call = JSON.parse(message) as Call;
    this.calls.push(call);
    const handler = this.handlers.get(call.cmd);
    if (!handler) return JSON.stringify({ err: `command ${call.cmd} not found` });
    try {
      return JSON.stringify({ ok: (await handler(call)) ?? null });
    } catch (err) {
      return JSON.stringify({ err });
    }
  }
}

// The core's services on the discard port: the host behind the SQL calls never needs them.
const NOWHERE = "http://127.0.0.1:9";
const NO_SERVICES = {
  QUILLBAY_ABANINJA_IDP_BASE: NOWHERE,
  QUILLBAY_ABANINJA_WEB_BASE: NOWHERE,
  QUILLBAY_ABANINJA_API_BASE: NOWHERE,
  QUILLBAY_SWIDOC_BASE: NOWHERE,
  QUILLBAY_SWIDOC_WEB_BASE: NOWHERE,
};

export const test = base.extend<{ core: ScriptedCore; history: HistoryTables }, { sqlHost: TestHost }>({
  // A loopback host whose SQL plugin runs the page's statements on the database its migrations made.
  sqlHost: [
    async ({}, use) => {
      const host = await startTestHost(NO_SERVICES);
      try {
        await use(host);
      } finally {
        await host.stop();
      }
    },
    { scope: "worker" },
  ],
  // Empty history tables for each test; the page's SQL calls go to the host.
  history: async ({ core, sqlHost }, use) => {
    const tables = new HistoryTables(sqlHost.databasePath);
    tables.clear();
    for (const cmd of ["plugin:sql|select", "plugin:sql|execute"]) {
      core.on(cmd, async ({ args }) => {
        const reply = await sqlHost.call(cmd, args);
        if ("err" in reply) throw reply.err;
        return reply.ok;
      });
    }
    await use(tables);
  },
  core: async ({ page, context }, use) => {
    await keepToLoopback(context);
    const core = new ScriptedCore(page);
    await page.exposeFunction("__scriptedCore", (message: string) => core.answer(message));
    await page.addInitScript(() => {
      const answer = (window as unknown as { __scriptedCore(message: string): Promise<string> }).__scriptedCore;
      window.webkit = { messageHandlers: { quillbay: { postMessage: (message: string) => answer(message) } } };
    });
    await use(core);
  },
});

/** A tenant as abaninja_tenants answers it, keys in the core's order. */
export const tenant = (uuid: string, name: string, extra: Record<string, unknown> = {}) => ({
  uuid,
  name,
  initials: null,
  initials_color: null,
  logo: null,
  language: 1,
  ...extra,
});

/** Start-up signed in to AbaNinja, with these tenants, and to Swidoc; it ends on the home screen. */
export async function signedInHome(page: Page, core: ScriptedCore, tenants: unknown[]): Promise<void> {
  core.on("abaninja_is_signed_in", () => true);
  core.on("abaninja_tenants", () => tenants);
  core.on("swidoc_silent_sign_in", () => true);
  await page.goto("/");
  await expect(page.getByTestId("download-screen")).toBeVisible();
}

export { expect } from "@playwright/test";
