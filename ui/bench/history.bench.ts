// Figures of the history screens with a large database: printed, never asserted.
import { test, type BrowserContext, type Page, type Request } from "@playwright/test";
import { HistoryTables } from "../e2e/history";
import { startFakeServices, startTestHost } from "../e2e/host";
import { keepToLoopback } from "../e2e/loopbackOnly";

/** A size from scripts/bench-ui's options, else its default. */
const size = (name: string, fallback: number) => Number(process.env[`QUILLBAY_BENCH_${name}`] ?? fallback);
const JOBS = size("JOBS", 1_000);
const DOCUMENTS = size("DOCUMENTS", 10_000);
const MESSAGES = size("MESSAGES", Math.floor(DOCUMENTS / 5));
const RUNS = size("RUNS", 1);
const BIG_JOB = JOBS + 1;

/** One job of many documents, some of them with a message, and many small jobs; all written at once. */
function seed(tables: HistoryTables, destination: string) {
  const folder = `'${destination.replaceAll("'", "''")}'`;
  tables.run(`
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${JOBS})
INSERT INTO downloads (id, started_at, ended_at, state, tenant_id, tenant_name, range_from, range_to, destination, language, swidoc)
SELECT i, printf('2025-%02d-%02dT08:%02d:00+00:00', 1 + i % 12, 1 + i % 28, i % 60), NULL, 2,
       '7c1f3d7e-0000-4000-8000-000000000001', printf('Tenant %d', i), '2024-01-01', '2024-12-31', ${folder}, 1, 0 FROM n;
INSERT INTO downloads (id, started_at, ended_at, state, tenant_id, tenant_name, range_from, range_to, destination, language, swidoc)
VALUES (${BIG_JOB}, '2026-01-05T08:00:00+00:00', '2026-01-05T09:00:00+00:00', 3,
        '7c1f3d7e-0000-4000-8000-000000000001', 'Muster AG', '2024-01-01', '2024-12-31', ${folder}, 1, 0);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${DOCUMENTS})
INSERT INTO documents (uuid, download_id, kind, date, remote_id, file_name, number, started_at, ended_at, state)
SELECT printf('doc-%05d', i), ${BIG_JOB}, 1, printf('2024-%02d-%02d', 1 + i % 12, 1 + i % 28), printf('%d', 900000 + i),
       printf('2024 Rechnung %05d.pdf', i), printf('R-%05d', i), '2026-01-05T08:00:00+00:00', NULL, CASE WHEN i % 5 = 0 THEN 3 ELSE 2 END FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${MESSAGES})
INSERT INTO messages (download_id, document_uuid, instant, severity, code, data)
SELECT ${BIG_JOB}, printf('doc-%05d', i * 5), '2026-01-05T08:30:00+00:00', 2, 'download/fetch-failed', NULL FROM n;
COMMIT;`);
}

/** The milliseconds that the page's SQL calls spend between their request and their answer's end. */
function coreTime(page: Page) {
  const sent = new Map<Request, number>();
  let total = 0;
  const onRequest = (request: Request) => {
    if (request.url().includes("/ipc") && request.postData()?.includes("plugin:sql")) sent.set(request, Date.now());
  };
  const onFinished = (request: Request) => {
    const since = sent.get(request);
    if (since !== undefined) total += Date.now() - since;
  };
  page.on("request", onRequest);
  page.on("requestfinished", onFinished);
  return {
    taken: () => total,
    reset: () => (total = 0),
    stop: () => (page.off("request", onRequest), page.off("requestfinished", onFinished)),
  };
}

/**
 * Milliseconds of `run`, measured in the page from its start to the first frame drawn once a
 * `selector` matches, and the part of them spent waiting for the core's answers.
 */
async function frameTimed(page: Page, run: () => Promise<unknown>, selector: string) {
  const core = coreTime(page);
  await page.evaluate(() => ((window as unknown as { __t0: number }).__t0 = performance.now()));
  await run();
  await page.waitForFunction((css) => document.querySelector(css) !== null, selector);
  const total = await page.evaluate(
    () =>
      new Promise<number>((resolve) =>
        requestAnimationFrame(() => resolve(performance.now() - (window as unknown as { __t0: number }).__t0)),
      ),
  );
  core.stop();
  return `${ms(total)} (${ms(core.taken())} of them waiting for the core)`;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value: number) => `${value.toFixed(0)} ms`;

/** Scrolls the screen's list 400 px a frame for 2 s: the intervals between frames while it moves. */
async function scrolled(page: Page) {
  const frames = await page.evaluate(async () => {
    const scroller = document.querySelector('[data-testid="history-content"]')!;
    const stamps: number[] = [];
    const end = performance.now() + 2000;
    await new Promise<void>((resolve) => {
      const step = (now: number) => {
        stamps.push(now);
        scroller.scrollTop += 400;
        if (now < end) requestAnimationFrame(step);
        else resolve();
      };
      requestAnimationFrame(step);
    });
    return stamps.slice(1).map((stamp, i) => stamp - stamps[i]);
  });
  return `scrolling 400 px a frame for 2 s: ${frames.length} frames, median ${ms(median(frames))}, longest ${ms(Math.max(...frames))}`;
}

async function measure(page: Page, context: BrowserContext) {
  // Each request of the web API waits as a real one would, so the retried job runs through the 8 s watched.
  const services = await startFakeServices([{ path: "*", delayMs: 20 }]);
  const host = await startTestHost(services.env);
  try {
    // The retried job makes its folders in the run's output folder.
    seed(new HistoryTables(host.databasePath), test.info().outputPath("export"));
    await keepToLoopback(context);
    await page.goto(host.url);
    await page.getByTestId("download-screen").waitFor();

    const overview = await frameTimed(
      page,
      () => page.getByRole("link", { name: "Show history" }).click(),
      '[data-testid="downloads"] tbody a[href^="/history/"]',
    );
    const jobRows = await page.locator('[data-testid="downloads"] tbody a[href^="/history/"]').count();
    console.log(`history overview, ${JOBS + 1} jobs: first rows after ${overview} (${jobRows} rows drawn)`);
    console.log(`history overview, ${await scrolled(page)}`);
    await page.getByTestId("history-content").evaluate((content) => content.scrollTo(0, 0));

    const firstRows = await frameTimed(
      page,
      () => page.locator(`a[href="/history/${BIG_JOB}"]`).click(),
      '[data-testid="document"]',
    );
    const drawn = await page.getByTestId("document").count();
    console.log(
      `details, ${DOCUMENTS} documents and ${MESSAGES} messages: first rows after ${firstRows} (${drawn} document rows drawn)`,
    );

    console.log(`details, ${await scrolled(page)}`);

    // Live reloads: sign in, retry the job, and time each reload the refresh stamp asks for.
    await page.getByTestId("close").click();
    await page.getByTestId("close").click();
    await page.getByTestId("tenant-select").click();
    await page.getByLabel("Email").fill("demo@example.com");
    await page.getByLabel("Password").fill("demo-password");
    await page.getByLabel("Password").press("Enter");
    await page.getByLabel("Two-factor authentication").pressSequentially("123456");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByTestId("download-screen").waitFor();
    await page.getByRole("link", { name: "Show history" }).click();
    await page.locator(`a[href="/history/${BIG_JOB}"]`).click();
    await page.getByTestId("document").first().waitFor();

    // A reload is three statements, from the documents' to the job's; it ends with the frame drawn after it.
    // A reload may start before the one before it has ended: each job's row ends the oldest reload.
    const reloads: number[] = [];
    const waits: number[] = [];
    const started: number[] = [];
    let overlapping = 0;
    const core = coreTime(page);
    const statement = (body: string | null) => /FROM (\w+)/.exec(body ?? "")?.[1];
    page.on("request", (request) => {
      if (!request.url().includes("/ipc") || statement(request.postData()) !== "documents") return;
      if (started.length > 0) overlapping++;
      started.push(Date.now());
      core.reset();
    });
    page.on("requestfinished", async (request) => {
      if (started.length === 0 || statement(request.postData()) !== "downloads") return;
      const since = started.shift()!;
      // The core's share is known only of a reload that ran alone.
      const alone = started.length === 0;
      const waited = core.taken();
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve))).catch(() => undefined);
      reloads.push(Date.now() - since);
      if (alone) waits.push(waited);
    });
    await page.getByRole("button", { name: "Actions" }).click();
    await page.getByRole("menuitem", { name: "Retry" }).click();
    await page.waitForTimeout(8000);
    console.log(
      reloads.length === 0
        ? "details, live reloads while the job runs: none in 8 s"
        : `details, live reloads while the job runs: ${reloads.length} in 8 s, median ${ms(median(reloads))}, longest ${ms(Math.max(...reloads))}` +
            ` (${overlapping} started before the one before ended; of those alone, median ${waits.length ? ms(median(waits)) : "-"} waiting for the core)`,
    );
    core.stop();
    await page.evaluate(() => window.__QUILLBAY__!.invoke("download_cancel"));
  } finally {
    await host.stop();
    await services.stop();
  }
}

// Each run on a database of its own, seeded anew.
for (let run = 1; run <= RUNS; run++) {
  test(`the history screens with a large database, run ${run} of ${RUNS}`, ({ page, context }) =>
    measure(page, context));
}
