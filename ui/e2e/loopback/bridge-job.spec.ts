// A download job against the core through the loopback host, driven from the
// page's bridge alone: started, followed through its events to download_done,
// and read back with the SQL plugin. No screen takes part.
import { expect, test } from "@playwright/test";
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, relative, resolve } from "node:path";
import { build, type Rolldown } from "vite";
import type * as Bridge from "../../src/bridge/index";
import type {
  DocumentStatusPayload,
  DownloadConfig,
  DownloadDonePayload,
  DownloadMessagePayload,
} from "../../src/bridge/index";
import { startFakeServices, startTestHost, type FakeServices, type TestHost } from "../host";
import { keepToLoopback } from "../loopbackOnly";

declare global {
  interface Window {
    /** The page's bridge module, loaded a second time so that a test can call listen and select. */
    quillbayBridge?: typeof Bridge;
  }
}

// The fake services' demo account and tenant, which holds one receipt, invoice, credit note and journal document.
const DEMO = {
  email: "demo@example.com",
  password: "demo-password",
  otp: "123456",
  tenantId: "7c1f3d7e-0000-4000-8000-000000000001",
  tenant: "Muster AG",
};

/** The bridge's source as one classic script that sets `window.quillbayBridge`. */
async function bridgeScript(): Promise<string> {
  const output = await build({
    configFile: false,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: {
        entry: resolve(import.meta.dirname, "../../src/bridge/index.ts"),
        formats: ["iife"],
        name: "quillbayBridge",
        fileName: () => "bridge.js",
      },
    },
  });
  const [result] = (Array.isArray(output) ? output : [output]) as Rolldown.RolldownOutput[];
  // An init script may run inside a function of its own: its top-level names stay there.
  return `${result.output[0].code}\nwindow.quillbayBridge = quillbayBridge;`;
}

async function filesBelow(folder: string): Promise<string[]> {
  const entries = await readdir(folder, { recursive: true, withFileTypes: true });
  return entries
    .filter((entry) => entry.isFile())
    .map((entry) => relative(folder, join(entry.parentPath, entry.name)))
    .sort();
}

// A job changes the account's state: this test has its own fakes and host.
let services: FakeServices;
let host: TestHost;
let destination: string;

test.beforeAll(async () => {
  services = await startFakeServices();
  host = await startTestHost(services.env);
  destination = await mkdtemp(join(tmpdir(), "quillbay-e2e-export-"));
});

test.afterAll(async () => {
  await host?.stop();
  await services?.stop();
  if (destination) await rm(destination, { recursive: true, force: true });
});

test("a job started from the bridge reports every document and ends done in the history", async ({ page, context }) => {
  await keepToLoopback(context);
  await page.addInitScript({ content: await bridgeScript() });
  await page.goto(host.url);

  const config: DownloadConfig = {
    language: 1,
    tenantId: DEMO.tenantId,
    tenantName: DEMO.tenant,
    rangeFrom: "2024-01-01",
    rangeTo: "2024-12-31",
    destination,
    swidoc: 0,
  };
  const seen = await page.evaluate(
    async ({ account, config }) => {
      const bridge = window.quillbayBridge!;
      const signedIn = await bridge.invoke("abaninja_sign_in", { username: account.email, password: account.password });
      if (signedIn === "otp") await bridge.invoke("abaninja_otp", { otp: account.otp });
      const statuses: DocumentStatusPayload[] = [];
      const messages: DownloadMessagePayload[] = [];
      const ends: DownloadDonePayload[] = [];
      // Every event in the order it arrived, by name.
      const order: string[] = [];
      let ended!: () => void;
      const done = new Promise<void>((resolve) => (ended = resolve));
      const stops = [
        await bridge.listen("download_status", (payload) => {
          statuses.push(payload);
          order.push("download_status");
        }),
        await bridge.listen("download_message", (payload) => {
          messages.push(payload);
          order.push("download_message");
        }),
        await bridge.listen("download_done", (payload) => {
          ends.push(payload);
          order.push("download_done");
          ended();
        }),
      ];
      const downloadId = await bridge.invoke("download_start", { config });
      await done;
      stops.forEach((stop) => stop());
      const documents = await bridge.select<{ kind: number; state: number; started: number; ended: number }>(
        "SELECT kind, state, started_at IS NOT NULL AS started, ended_at IS NOT NULL AS ended " +
          "FROM documents WHERE download_id = ? ORDER BY kind",
        [downloadId],
      );
      const downloads = await bridge.select<{ state: number; ended: number }>(
        "SELECT state, ended_at IS NOT NULL AS ended FROM downloads WHERE id = ?",
        [downloadId],
      );
      const messageRows = await bridge.select<{ n: number }>(
        "SELECT count(*) AS n FROM messages WHERE download_id = ?",
        [downloadId],
      );
      return { downloadId, statuses, messages, ends, order, documents, downloads, messageRows };
    },
    { account: DEMO, config },
  );

  const { downloadId, statuses, ends, order } = seen;
  expect(downloadId).toBeGreaterThan(0);
  expect([...statuses, ...ends].every((payload) => payload.downloadId === downloadId)).toBe(true);
  // Each document is reported running, then done; download_done comes once, last.
  const states = new Map<string, number[]>();
  for (const { documentUuid, state } of statuses)
    states.set(documentUuid, [...(states.get(documentUuid) ?? []), state]);
  expect([...states.values()]).toEqual([
    [1, 2],
    [1, 2],
    [1, 2],
    [1, 2],
  ]);
  expect(seen.messages).toEqual([]);
  expect(order).toEqual([...Array(8).fill("download_status"), "download_done"]);
  expect(ends).toEqual([
    {
      status: { total: 4, pending: 0, running: 0, failed: 0, done: 4, warnings: 0, errors: 0 },
      downloadId,
      state: 2,
      code: null,
    },
  ]);

  expect(seen.documents).toEqual([1, 2, 3, 5].map((kind) => ({ kind, state: 2, started: 1, ended: 1 })));
  expect(seen.downloads).toEqual([{ state: 2, ended: 1 }]);
  expect(seen.messageRows).toEqual([{ n: 0 }]);
  expect(await filesBelow(destination)).toEqual([
    "Muster AG/2024/Customers/2024-03-05_2024_001.pdf",
    "Muster AG/2024/Customers/2024-04-01_CN-7.pdf",
    "Muster AG/2024/Journal/2024-05-20_17.pdf",
    "Muster AG/2024/Suppliers/2024-02-10_R-2024-001.pdf",
  ]);
});
