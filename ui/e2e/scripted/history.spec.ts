import type { Page } from "@playwright/test";
import type { DocumentRow, HistoryTables, MessageRow } from "../history";
import { expect, test, type ScriptedCore } from "./core";

const job = (id: number, started_at: string, state = 2) => ({
  id,
  started_at,
  state,
  tenant_name: "Muster AG",
  range_from: "2025-01-01",
  range_to: "2025-12-31",
});

const doc = (download_id: number, uuid: string, state: number, started_at: string | null = null): DocumentRow => ({
  uuid,
  download_id,
  date: "2025-03-01",
  file_name: `${uuid}.pdf`,
  state,
  started_at,
});

const message = (
  download_id: number,
  document_uuid: string,
  instant: string,
  severity: number,
  code: string,
): MessageRow => ({
  download_id,
  document_uuid,
  instant,
  severity,
  code,
});

// English texts with the en-US date locale.
test.use({ locale: "en" });

const toasts = (page: Page) => page.locator("[data-sonner-toast]");
const rows = (page: Page) => page.getByTestId("downloads").locator("tbody tr");

/** Start-up always ends on the home screen; from there the page is led to `path` as a link would. */
async function visit(page: Page, path: string) {
  await page.goto("/");
  await expect(page.getByTestId("download-screen")).toBeVisible();
  await page.evaluate((to) => {
    history.pushState(history.state, "", to);
    dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
  }, path);
  await expect(page).toHaveURL(new RegExp(`${path.replaceAll("/", "\\/")}$`));
}

/** Follows the overview's link to a job's details. */
async function openDetails(page: Page, row: number) {
  await rows(page).nth(row).getByRole("link", { name: "Show details" }).click();
  await expect(page.getByRole("heading", { name: "Download history" })).toBeVisible();
}

async function openActions(page: Page) {
  await page.getByRole("button", { name: "Actions" }).click();
}

for (const { zone, now, today, earlier } of [
  // 09:15 local time on the day of `now`, and on 4 March 2025, in UTC.
  {
    zone: "Europe/Zurich",
    now: "2026-06-15T12:00:00+02:00",
    today: "2026-06-15T07:15:00+00:00",
    earlier: "2025-03-04T08:15:00.123456700+00:00",
  },
  {
    zone: "America/Los_Angeles",
    now: "2026-06-15T12:00:00-07:00",
    today: "2026-06-15T16:15:00+00:00",
    earlier: "2025-03-04T17:15:00+00:00",
  },
  {
    zone: "Pacific/Auckland",
    now: "2026-06-15T12:00:00+12:00",
    today: "2026-06-14T21:15:00+00:00",
    earlier: "2025-03-03T20:15:00+00:00",
  },
]) {
  test.describe(`in ${zone}`, () => {
    test.use({ timezoneId: zone });

    test("the overview shows today's start in words, an earlier one as date and time, the range as stored", async ({
      page,
      history,
    }) => {
      await page.clock.setFixedTime(new Date(now));
      history.add({ downloads: [job(1, earlier, 3), job(2, today, 1)] });
      await visit(page, "/history/");
      await expect(rows(page)).toHaveCount(2);
      await expect(rows(page).nth(0)).toHaveText(
        /^Running\s*today at 9:15 AM\s*Muster AG\s*01\.01\.2025 - 31\.12\.2025\s*Show details$/,
      );
      await expect(rows(page).nth(1)).toHaveText(
        /^Error\s*04\.03\.2025 09:15\s*Muster AG\s*01\.01\.2025 - 31\.12\.2025\s*Show details$/,
      );
      await expect(rows(page).nth(1).getByRole("link")).toHaveAttribute("href", "/history/1");
    });
  });
}

test.describe("in German", () => {
  test.use({ timezoneId: "Europe/Zurich" });

  test("today's start reads in German", async ({ page, history }) => {
    await page.addInitScript(() => localStorage.setItem("i18nextLng", "de"));
    await page.clock.setFixedTime(new Date("2026-06-15T12:00:00+02:00"));
    history.add({ downloads: [job(1, "2026-06-15T07:15:00+00:00")] });
    await visit(page, "/history/");
    await expect(rows(page).nth(0)).toContainText("heute um 09:15");
    await expect(rows(page).nth(0)).toContainText("Erledigt");
  });
});

// The system's language as real desktops give it, regional; dates follow its language part.
for (const { locale, started, line } of [
  { locale: "en-US", started: "today at 9:15 AM", line: "The existing file has been overwritten. (today at 9:15 AM)" },
  { locale: "fr-CH", started: "aujourd’hui à 09:15", line: "Le fichier existant a été écrasé. (aujourd’hui à 09:15)" },
  { locale: "it-IT", started: "oggi alle 09:15", line: "Il file esistente è stato sovrascritto. (oggi alle 09:15)" },
]) {
  test.describe(`with the system language ${locale}`, () => {
    test.use({ locale, timezoneId: "Europe/Zurich" });

    test("the start and the messages read in that language", async ({ page, history }) => {
      await page.clock.setFixedTime(new Date("2026-06-15T12:00:00+02:00"));
      history.add({
        downloads: [job(1, "2026-06-15T07:15:00+00:00")],
        documents: [doc(1, "invoice", 2)],
        messages: [message(1, "invoice", "2026-06-15T07:15:00+00:00", 1, "download/file-overwritten")],
      });
      await visit(page, "/history/");
      expect(await page.evaluate(() => document.documentElement.lang)).toBe(locale);
      await expect(rows(page).nth(0).locator("td").nth(1)).toHaveText(started);
      await visit(page, "/history/1");
      await expect(page.getByTestId("message")).toHaveText(line);
    });
  });
}

test("an empty history says so, and the home screen leads to it", async ({ page, history }) => {
  void history;
  await page.goto("/");
  await page.getByRole("link", { name: "Show history" }).click();
  await expect(page.getByText("No downloads found")).toBeVisible();
  await expect(rows(page)).toHaveCount(0);
});

test("deleting the whole history asks first: declined keeps it, confirmed empties it", async ({
  page,
  core,
  history,
}) => {
  history.add({
    downloads: [job(1, "2025-03-04T08:15:00+00:00"), job(2, "2025-03-05T08:15:00+00:00")],
    documents: [doc(1, "a", 2)],
    messages: [message(1, "a", "2025-03-04T08:16:00+00:00", 1, "download/file-overwritten")],
  });
  const answers = [false, true];
  core.on("plugin:dialog|confirm", () => answers.shift());
  await visit(page, "/history/");
  await expect(rows(page)).toHaveCount(2);

  await openActions(page);
  await page.getByRole("menuitem", { name: "Delete history" }).click();
  await expect(page.getByRole("button", { name: "Actions" })).toBeEnabled();
  expect([history.count("downloads"), history.count("documents"), history.count("messages")]).toEqual([2, 1, 1]);

  await openActions(page);
  await page.getByRole("menuitem", { name: "Delete history" }).click();
  await expect(page.getByText("No downloads found")).toBeVisible();
  expect([history.count("downloads"), history.count("documents"), history.count("messages")]).toEqual([0, 0, 0]);
  expect(core.calls.filter((call) => call.cmd === "plugin:dialog|confirm").map((call) => call.args)).toEqual([
    {
      message: "Are you sure, that you want to delete the whole download history?",
      title: "Quillbay",
      kind: "warning",
    },
    {
      message: "Are you sure, that you want to delete the whole download history?",
      title: "Quillbay",
      kind: "warning",
    },
  ]);
});

test.describe("a long history", () => {
  test.use({ timezoneId: "UTC" });
  const JOBS = 80;
  // Job i started i days after New Year 2025, so the newest, job 80, comes first.
  const many = () =>
    Array.from({ length: JOBS }, (_, i) =>
      job(i + 1, new Date(Date.UTC(2025, 0, 1 + i, 8)).toISOString().replace(".000Z", "+00:00")),
    );
  const link = (page: Page, id: number) => page.locator(`[data-testid="downloads"] a[href="/history/${id}"]`);

  test("draws the jobs in view, tells its length, and reaches the last job by scrolling", async ({ page, history }) => {
    history.add({ downloads: many() });
    await visit(page, "/history/");
    await expect(rows(page).first()).toContainText("21.03.2025 08:00");
    const drawn = await rows(page).count();
    expect(drawn).toBeLessThan(JOBS);
    await expect(page.getByTestId("downloads")).toHaveAttribute("aria-rowcount", String(JOBS + 1));

    await page.getByTestId("history-content").evaluate((content) => content.scrollTo(0, content.scrollHeight));
    await expect(link(page, 1)).toBeInViewport();
    const last = rows(page).filter({ has: page.locator('a[href="/history/1"]') });
    await expect(last).toHaveText(
      /^Done\s*01\.01\.2025 08:00\s*Muster AG\s*01\.01\.2025 - 31\.12\.2025\s*Show details$/,
    );
    await expect(last).toHaveAttribute("aria-rowindex", String(JOBS + 1));
  });

  test("a keyboard user tabs through every job's link in order, and back", async ({ page, history }) => {
    history.add({ downloads: many() });
    await visit(page, "/history/");
    const focused = page.locator(":focus");
    await link(page, JOBS).focus();
    for (let id = JOBS; id > 1; id--) {
      await expect(focused).toHaveAttribute("href", `/history/${id}`);
      await page.keyboard.press("Tab");
    }
    await expect(focused).toHaveAttribute("href", "/history/1");
    await page.keyboard.press("Tab");
    await expect(focused).toHaveAccessibleName("Actions");
    await page.keyboard.press("Shift+Tab");
    for (let id = 1; id < JOBS; id++) {
      await expect(focused).toHaveAttribute("href", `/history/${id}`);
      await page.keyboard.press("Shift+Tab");
    }
    await expect(focused).toHaveAttribute("href", `/history/${JOBS}`);
  });

  test("a focused job's link stays while the list scrolls away, and Tab goes on from it", async ({ page, history }) => {
    history.add({ downloads: many() });
    await visit(page, "/history/");
    const focused = page.locator(":focus");
    await link(page, 70).focus();
    await page.getByTestId("history-content").evaluate((content) => content.scrollTo(0, content.scrollHeight));
    await expect(link(page, 1)).toBeInViewport();
    await expect(focused).toHaveAttribute("href", "/history/70");
    await page.keyboard.press("Tab");
    await expect(focused).toHaveAttribute("href", "/history/69");
    await expect(focused).toBeInViewport();
  });
});

const START = "2025-03-04T09:00:00.500+00:00";

/** A retried job: one document failed in its first run and is done now; one warning counts. */
function retriedJob(history: HistoryTables) {
  history.add({
    downloads: [job(7, "2025-03-04T08:00:00+00:00", 3)],
    documents: [
      doc(7, "running", 1, START),
      ...["d1", "d2", "d3", "d4"].map((uuid) => doc(7, uuid, 2, START)),
      doc(7, "again", 2, START),
    ],
    messages: [
      message(7, "again", "2025-03-04T08:30:00+00:00", 2, "download/fetch-failed"),
      message(7, "again", START, 1, "download/file-overwritten"),
      message(7, "d1", "2025-03-04T09:01:00+00:00", 1, "download/file-overwritten"),
      message(7, "d2", "2025-03-04T09:02:00+00:00", 1, "swidoc/file-already-exists"),
    ],
  });
}

test("the details count the latest run and draw older messages faded", async ({ page, history }) => {
  retriedJob(history);
  await visit(page, "/history/7");
  const summary = page.getByTestId("summary");
  await expect(summary).toHaveText("1 Running5 Done2 Warnings");
  await expect(page.getByTestId("summary-separator")).toBeVisible();

  const again = page.getByTestId("document").filter({ hasText: "again.pdf" });
  await expect(again).toContainText("Done");
  const messages = page.getByTestId("message");
  const old = messages.filter({ hasText: "The file could not be downloaded." });
  await expect(old).toHaveCSS("opacity", "0.5");
  await expect(old.locator("svg")).not.toHaveClass(/text-destructive/);
  // A message at the very start of the run is neither counted nor faded.
  const atStart = messages.filter({ hasText: "The existing file has been overwritten." }).first();
  await expect(atStart).toHaveCSS("opacity", "1");

  await openActions(page);
  await expect(page.getByRole("menuitem", { name: "Retry" })).toBeEnabled();
});

test("a job whose documents are all done, and one without documents, cannot be retried", async ({ page, history }) => {
  history.add({
    downloads: [job(1, "2025-03-04T08:00:00+00:00"), job(2, "2025-03-05T08:00:00+00:00")],
    documents: [doc(1, "a", 2), doc(1, "b", 2)],
  });
  await visit(page, "/history/1");
  await openActions(page);
  await expect(page.getByRole("menuitem", { name: "Retry" })).toBeDisabled();
  await page.keyboard.press("Escape");

  await visit(page, "/history/2");
  await expect(page.getByText("No documents found")).toBeVisible();
  await openActions(page);
  await expect(page.getByRole("menuitem", { name: "Retry" })).toBeDisabled();
});

test("an id without a job shows no documents, and its Delete does nothing", async ({ page, core, history }) => {
  void history;
  await visit(page, "/history/99");
  await expect(page.getByText("No documents found")).toBeVisible();
  await openActions(page);
  await page.getByRole("menuitem", { name: "Delete history" }).click();
  await expect(page).toHaveURL(/\/history\/99$/);
  expect(core.names()).not.toContain("plugin:dialog|confirm");
});

test("Delete on the details: declined it stays, confirmed it goes back", async ({ page, core, history }) => {
  history.add({
    downloads: [job(1, "2025-03-04T08:00:00+00:00"), job(2, "2025-03-05T08:00:00+00:00")],
    documents: [doc(1, "a", 3), doc(2, "b", 2)],
    messages: [message(1, "a", "2025-03-04T08:01:00+00:00", 2, "download/write-failed")],
  });
  const answers = [false, true];
  core.on("plugin:dialog|confirm", () => answers.shift());
  await visit(page, "/history/");
  await openDetails(page, 1);
  await expect(page).toHaveURL(/\/history\/1$/);

  await openActions(page);
  await page.getByRole("menuitem", { name: "Delete history" }).click();
  await expect(page.getByRole("button", { name: "Actions" })).toBeEnabled();
  await expect(page).toHaveURL(/\/history\/1$/);
  await expect(page.getByTestId("document")).toHaveCount(1);
  expect(history.count("documents")).toBe(2);

  await openActions(page);
  await page.getByRole("menuitem", { name: "Delete history" }).click();
  await expect(page).toHaveURL(/\/history\/$/);
  await expect(rows(page)).toHaveCount(1);
  expect([history.count("downloads"), history.count("documents"), history.count("messages")]).toEqual([1, 1, 0]);
  expect(core.calls.find((call) => call.cmd === "plugin:dialog|confirm")?.args).toMatchObject({
    message: "Are you sure, that you want to delete this download history?",
  });
});

function recordReads(core: ScriptedCore): () => string[] {
  return () =>
    core.calls
      .filter((call) => call.cmd === "plugin:sql|select")
      .map((call) => /FROM (\w+)/.exec(call.args.query as string)![1]);
}

test("a running job's details follow it at most once a second, and read once more at its end", async ({
  page,
  core,
  history,
}) => {
  history.add({
    downloads: [job(3, "2025-03-04T08:00:00+00:00", 3)],
    documents: [doc(3, "a", 3, START), doc(3, "b", 0)],
  });
  core.on("download_retry", () => null);
  core.on("plugin:notification|notify", () => null);
  await visit(page, "/history/3");
  await openActions(page);
  await page.getByRole("menuitem", { name: "Retry" }).click();
  expect(core.calls.find((call) => call.cmd === "download_retry")?.args).toEqual({ downloadId: 3 });
  // Running, the screen shows the progress and its actions are read-only.
  await expect(page.getByRole("progressbar")).toBeVisible();
  await expect(page.getByRole("button", { name: "Actions" })).toBeDisabled();

  const reads = recordReads(core);
  await page.waitForTimeout(1100);
  const before = reads().length;
  history.run("UPDATE documents SET state = 1, started_at = '2025-03-04T10:00:00+00:00' WHERE uuid = 'b';");
  await page.evaluate(() => {
    for (let done = 1; done <= 20; done++) {
      window.__QUILLBAY__!.emit("download_status", {
        status: { total: 40, pending: 0, running: 0, failed: 0, done, warnings: 0, errors: 0 },
        downloadId: 3,
        documentUuid: "b",
        state: 2,
      });
    }
  });
  await expect(page.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "50");
  await expect(page.getByTestId("summary")).toHaveText("1 Running");
  // Twenty events within a second: one reload, documents, messages, then the job.
  expect(reads().slice(before)).toEqual(["documents", "messages", "downloads"]);

  // The job ends: the last changes of its final second are read all the same.
  history.run("UPDATE documents SET state = 2 WHERE uuid = 'b'; UPDATE downloads SET state = 2 WHERE id = 3;");
  await core.emit("download_done", {
    status: { total: 2, pending: 0, running: 0, failed: 1, done: 1, warnings: 0, errors: 0 },
    downloadId: 3,
    state: 3,
    code: null,
  });
  await expect(page.getByTestId("summary")).toHaveText("1 Done");
  await expect(page.getByRole("progressbar")).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Actions" })).toBeEnabled();
});

test("Retry while another job runs shows the toast and does not reach the core", async ({ page, core, history }) => {
  history.add({
    downloads: [job(1, "2025-03-04T08:00:00+00:00", 3), job(2, "2025-03-05T08:00:00+00:00", 3)],
    documents: [doc(1, "a", 3), doc(2, "b", 4)],
  });
  core.on("download_retry", () => null);
  await visit(page, "/history/");
  await openDetails(page, 1);
  await openActions(page);
  await page.getByRole("menuitem", { name: "Retry" }).click();
  await expect(page.getByRole("button", { name: "Actions" })).toBeDisabled();

  await page.getByTestId("close").click();
  await openDetails(page, 0);
  await expect(page).toHaveURL(/\/history\/2$/);
  await openActions(page);
  await page.getByRole("menuitem", { name: "Retry" }).click();
  await expect(toasts(page)).toHaveText("Another download is currently running.");
  expect(core.calls.filter((call) => call.cmd === "download_retry")).toEqual([
    { cmd: "download_retry", args: { downloadId: 1 } },
  ]);
});

test("a document's menu opens its PDF or its folder; a missing file shows its toast", async ({
  page,
  core,
  history,
}) => {
  history.add({ downloads: [job(1, "2025-03-04T08:00:00+00:00")], documents: [doc(1, "invoice", 2)] });
  core.on("download_path", () => "/home/user/Documents/Quillbay/Muster AG/invoice.pdf");
  const opened: string[] = [];
  core.on("plugin:opener|open_path", ({ args }) => {
    opened.push(args.path as string);
  });
  core.on("plugin:opener|reveal_item_in_dir", () => {
    throw "opener.reveal_item_in_dir: each path must be the absolute path of an existing item";
  });
  await visit(page, "/history/1");
  await page.getByTestId("file-name").click({ button: "right" });
  await expect(page.getByRole("menu")).toHaveCSS("width", "208px");
  await page.getByRole("menuitem", { name: "Open PDF" }).click();
  await expect.poll(() => opened).toEqual(["/home/user/Documents/Quillbay/Muster AG/invoice.pdf"]);
  const asked = core.calls.find((call) => call.cmd === "download_path")!.args;
  expect(asked.document).toMatchObject({ uuid: "invoice", fileName: "invoice.pdf", date: "2025-03-01", kind: 1 });
  expect(asked.config).toMatchObject({
    id: 1,
    tenantName: "Muster AG",
    rangeFrom: "2025-01-01",
    language: 1,
    swidoc: 0,
  });

  await page.getByTestId("file-name").click({ button: "right" });
  await page.getByRole("menuitem", { name: "Reveal in folder" }).click();
  await expect(toasts(page)).toHaveText("The file could not be found.");
});

test("from the keyboard alone a document opens, and its menu opens with Shift+F10 and the menu key", async ({
  page,
  core,
  history,
}) => {
  history.add({
    downloads: [job(1, "2025-03-04T08:00:00+00:00")],
    documents: [doc(1, "invoice", 2), doc(1, "receipt", 2)],
  });
  core.on(
    "download_path",
    ({ args }) => `/home/user/Documents/Quillbay/${(args.document as { fileName: string }).fileName}`,
  );
  const opened: string[] = [];
  core.on("plugin:opener|open_path", ({ args }) => void opened.push(`open ${args.path as string}`));
  core.on(
    "plugin:opener|reveal_item_in_dir",
    ({ args }) => void opened.push(`reveal ${(args.paths as string[]).join()}`),
  );
  await visit(page, "/history/1");
  await expect(page.getByTestId("document")).toHaveCount(2);

  // The tab order: the header, the card's cross, the file names in their order, the actions.
  const focused: string[] = [];
  for (let step = 0; step < 7; step++) {
    await page.keyboard.press("Tab");
    focused.push(
      await page.evaluate(
        () => document.activeElement?.getAttribute("aria-label") || document.activeElement?.textContent || "",
      ),
    );
  }
  expect(focused).toEqual(["Help", "Dark mode", "User menu", "Close", "invoice.pdf", "receipt.pdf", "Actions"]);

  const receipt = page.getByTestId("file-name").nth(1);
  await receipt.focus();
  await page.keyboard.press("Enter");
  await expect.poll(() => opened).toEqual(["open /home/user/Documents/Quillbay/receipt.pdf"]);
  await expect(page.getByRole("menu")).toHaveCount(0);

  await page.keyboard.press("Shift+F10");
  await expect(page.getByRole("menuitem", { name: "Open PDF" })).toBeFocused();
  // Below the name, not where the pointer happens to be.
  const name = (await receipt.boundingBox())!;
  const menu = (await page.getByRole("menu").boundingBox())!;
  expect(menu.y).toBeGreaterThanOrEqual(name.y + name.height - 1);
  await page.keyboard.press("ArrowDown");
  await expect(page.getByRole("menuitem", { name: "Reveal in folder" })).toBeFocused();
  await page.keyboard.press("Enter");
  await expect.poll(() => opened).toHaveLength(2);
  expect(opened[1]).toBe("reveal /home/user/Documents/Quillbay/receipt.pdf");
  await expect(receipt).toBeFocused();

  await page.keyboard.press("ContextMenu");
  await expect(page.getByRole("menuitem", { name: "Open PDF" })).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(page.getByRole("menu")).toHaveCount(0);
  await expect(receipt).toBeFocused();
  await page.keyboard.press("Shift+F10");
  await page.keyboard.press("Enter");
  await expect.poll(() => opened).toHaveLength(3);
  expect(opened[2]).toBe("open /home/user/Documents/Quillbay/receipt.pdf");
});

test("a press of 700 ms opens the menu; one lifted earlier does not", async ({ page, history }) => {
  history.add({ downloads: [job(1, "2025-03-04T08:00:00+00:00")], documents: [doc(1, "invoice", 2)] });
  await visit(page, "/history/1");
  const name = page.getByTestId("file-name");
  const box = (await name.boundingBox())!;
  const at = { clientX: box.x + 5, clientY: box.y + 5, pointerType: "touch", isPrimary: true, bubbles: true };

  await name.dispatchEvent("pointerdown", at);
  await page.waitForTimeout(300);
  await name.dispatchEvent("pointerup", at);
  await page.waitForTimeout(700);
  await expect(page.getByRole("menu")).toHaveCount(0);

  await name.dispatchEvent("pointerdown", at);
  await expect(page.getByRole("menuitem", { name: "Open PDF" })).toBeVisible();
});

test("a failing read shows the error display instead of the screen", async ({ page, core, history }) => {
  void history;
  core.on("plugin:sql|select", () => {
    throw { message: "no such table: downloads" };
  });
  await visit(page, "/history/");
  await expect(page.getByText("Something went wrong!")).toBeVisible();
  await page.getByRole("button", { name: "Show Error" }).click();
  await expect(page.getByText("no such table: downloads")).toBeVisible();
});
