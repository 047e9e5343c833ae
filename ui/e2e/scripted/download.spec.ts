import type { Page } from "@playwright/test";
import { expect, tenant, test, type ScriptedCore } from "./core";

const counts = (total: number, done: number, failed = 0, warnings = 0, errors = 0) => ({
  total,
  pending: total - done - failed,
  running: 0,
  failed,
  done,
  warnings,
  errors,
});

// The page's clock stands at noon on 15 June 2026; its timers run as usual.
test.beforeEach(async ({ page }) => {
  await page.clock.setFixedTime(new Date(2026, 5, 15, 12, 0));
});

function signedIn(core: ScriptedCore, tenants = [tenant("u1", "Muster AG")]) {
  core.on("abaninja_is_signed_in", () => true);
  core.on("abaninja_tenants", () => tenants);
}

async function home(page: Page) {
  await page.goto("/");
  await expect(page.getByTestId("download-screen")).toBeVisible();
}

const from = (page: Page) => page.locator("#range-from");
const to = (page: Page) => page.locator("#range-to");
const toasts = (page: Page) => page.locator("[data-sonner-toast]");

test("a first start shows the Quillbay folder in the documents and keeps it", async ({ page, core }) => {
  signedIn(core);
  await home(page);
  await expect(page.locator("#target")).toHaveValue("/home/user/Documents/Quillbay");
  expect(await page.evaluate(() => localStorage.getItem("destination"))).toBe("/home/user/Documents/Quillbay");
  await expect(from(page)).toHaveValue("01.01.2026");
  await expect(to(page)).toHaveValue("31.12.2026");
  await expect(page.getByRole("button", { name: "This year" })).toHaveAttribute("aria-pressed", "true");
});

test("a download runs from Start to its end: range in order, progress, toast and notification", async ({
  page,
  core,
}) => {
  signedIn(core, [tenant("u2", "Zeta AG", { language: null }), tenant("u1", "Muster AG")]);
  core.on("download_start", () => 41);
  core.on("plugin:notification|notify", () => null);
  await home(page);
  await expect(page.getByTestId("tenant-select")).toContainText("Muster AG");

  await from(page).fill("31.12.2025");
  await to(page).fill("01.01.2025");
  await page.getByRole("button", { name: "Start" }).click();

  await expect(page.getByRole("button", { name: "Cancel" })).toBeVisible();
  expect(core.calls.find((call) => call.cmd === "download_start")?.args).toEqual({
    config: {
      tenantName: "Muster AG",
      tenantId: "u1",
      rangeFrom: "2025-01-01",
      rangeTo: "2025-12-31",
      destination: "/home/user/Documents/Quillbay",
      swidoc: 0,
      language: 1,
    },
  });
  // The form keeps the dates as entered and stays read-only while the job runs.
  await expect(from(page)).toHaveValue("31.12.2025");
  await expect(from(page)).toBeDisabled();
  await expect(page.getByTestId("tenant-select")).toBeDisabled();
  await expect(page.getByRole("link", { name: "Show details" })).toHaveAttribute("href", "/history/41");

  const progress = page.getByRole("progressbar");
  for (const [total, done, percent] of [
    [4, 1, "25"],
    [3, 1, "33"],
    [8, 1, "13"],
  ] as const) {
    await core.emit("download_status", { status: counts(total, done), downloadId: 41, documentUuid: "d", state: 2 });
    await expect(progress).toHaveAttribute("aria-valuenow", percent);
  }

  await core.emit("download_done", { status: counts(5, 3, 2, 1, 2), downloadId: 41, state: 3, code: null });
  const summary = "3 of 5 documents were successfully downloaded (1 warnings, 2 errors)";
  await expect(toasts(page)).toContainText(summary);
  await expect(toasts(page)).toHaveAttribute("data-type", "error");
  await expect(toasts(page).getByRole("link", { name: "Show details" })).toHaveAttribute("href", "/history/41");
  expect(core.calls.find((call) => call.cmd === "plugin:notification|notify")?.args).toEqual({
    options: { title: "Quillbay", body: summary },
  });
  await expect(page.getByRole("button", { name: "Start" })).toBeEnabled();
  await expect(from(page)).toBeEnabled();
});

test("a job's own failure shows its text, then the summary", async ({ page, core }) => {
  signedIn(core);
  core.on("plugin:notification|notify", () => null);
  await home(page);
  await core.emit("download_done", {
    status: counts(0, 0),
    downloadId: 3,
    state: 3,
    code: "abaninja/get-invoices-failed",
  });
  await expect(toasts(page)).toHaveCount(2);
  await expect(toasts(page).nth(1)).toHaveText("Could not fetch invoices from AbaNinja.");
  await expect(toasts(page).nth(0)).toContainText("0 of 0 documents were successfully downloaded");
  await expect(toasts(page).nth(0)).toHaveAttribute("data-type", "success");
});

test("a missing notification service does not keep the toast away", async ({ page, core }) => {
  signedIn(core);
  await home(page);
  await core.emit("download_done", { status: counts(2, 2, 0, 2), downloadId: 3, state: 2, code: null });
  await expect(toasts(page)).toContainText("2 of 2 documents were successfully downloaded (2 warnings)");
  await expect(toasts(page)).toHaveAttribute("data-type", "warning");
});

test("an end that arrives before the start's answer leaves no download running", async ({ page, core }) => {
  signedIn(core);
  let answer: (id: number) => void = () => {};
  core.on("download_start", () => new Promise<number>((resolve) => (answer = resolve)));
  core.on("plugin:notification|notify", () => null);
  await home(page);
  await page.getByRole("button", { name: "Start" }).click();
  await expect(page.getByTestId("spinner")).toBeVisible();
  await core.emit("download_done", { status: counts(1, 1), downloadId: 8, state: 2, code: null });
  answer(8);
  await expect(page.getByRole("button", { name: "Start" })).toBeEnabled();
  await expect(page.getByRole("button", { name: "Cancel" })).toHaveCount(0);
});

test("a refused start shows its text and gives the form back", async ({ page, core }) => {
  signedIn(core);
  core.on("download_start", () => {
    throw { code: "abaninja/login-required" };
  });
  await home(page);
  await from(page).fill("02.03.2025");
  await from(page).press("Enter");
  await expect(toasts(page)).toHaveText("You are not signed in to AbaNinja.");
  await expect(page.getByRole("button", { name: "Start" })).toBeEnabled();
  await expect(from(page)).toBeEnabled();
  await expect(from(page)).toHaveValue("02.03.2025");
});

test("Start is busy until the job runs: the form read-only, the history link and Start disabled", async ({
  page,
  core,
}) => {
  signedIn(core);
  let answer: (id: number) => void = () => {};
  core.on("download_start", () => new Promise<number>((resolve) => (answer = resolve)));
  await home(page);
  await page.getByRole("button", { name: "Start" }).click();

  await expect(page.getByRole("button", { name: "Start" })).toBeDisabled();
  await expect(page.getByTestId("spinner")).toBeVisible();
  await expect(page.getByTestId("tenant-select")).toBeDisabled();
  await expect(from(page)).toBeDisabled();
  await expect(page.getByRole("link", { name: "Show history" })).toHaveCount(0);
  await expect(page.getByText("Show history")).toHaveAttribute("aria-disabled", "true");
  answer(6);
  await expect(page.getByRole("link", { name: "Show details" })).toHaveAttribute("href", "/history/6");
  expect(core.names().filter((name) => name === "download_start")).toHaveLength(1);
});

test("a failed cancel is reported once, and the job stays running", async ({ page, core }) => {
  signedIn(core);
  core.on("download_start", () => 5);
  let refuse: (failure: unknown) => void = () => {};
  core.on("download_cancel", () => new Promise((_, reject) => (refuse = reject)));
  await home(page);
  await page.getByRole("button", { name: "Start" }).click();
  const cancel = page.getByRole("button", { name: "Cancel" });
  await cancel.click();

  await expect(cancel).toBeDisabled();
  await expect(cancel.getByTestId("spinner")).toBeVisible();
  refuse({ code: "shared/network-issues" });
  await expect(toasts(page)).toHaveText(["Network is not available."]);
  await expect(cancel).toBeEnabled();
  await expect(page.getByRole("link", { name: "Show details" })).toHaveAttribute("href", "/history/5");
  await expect(from(page)).toBeDisabled();
});

test("a failed Disconnect is reported once; archiving is off already and the connection stays", async ({
  page,
  core,
}) => {
  signedIn(core);
  core.on("swidoc_silent_sign_in", () => true);
  core.on("swidoc_sign_out", () => {
    throw { code: "shared/network-issues" };
  });
  await home(page);
  await page.getByRole("button", { name: "Disconnect" }).click();
  await expect(toasts(page)).toHaveText(["Network is not available."]);
  await expect(page.getByTestId("archive-duration")).toHaveText("Deactivated");
  await expect(page.getByRole("button", { name: "Disconnect" })).toBeEnabled();
});

test("a failure nobody waits for still shows its text", async ({ page, core }) => {
  void core;
  await home(page);
  await page.evaluate(() => void Promise.reject({ code: "shared/network-issues" }));
  await expect(toasts(page)).toHaveText(["Network is not available."]);
});

test("Cancel stops the job and brings Start back", async ({ page, core }) => {
  signedIn(core);
  core.on("download_start", () => 5);
  core.on("download_cancel", () => null);
  await home(page);
  await page.getByRole("button", { name: "Start" }).click();
  await page.getByRole("button", { name: "Cancel" }).click();
  await expect(page.getByRole("button", { name: "Start" })).toBeVisible();
  expect(core.names().filter((name) => name.startsWith("download_"))).toEqual(["download_start", "download_cancel"]);
});

test.describe("typed dates", () => {
  test.beforeEach(async ({ page, core }) => {
    signedIn(core);
    await home(page);
  });

  for (const [typed, shown] of [
    ["1.2.25", "01.02.2025"],
    ["1.2.205", "01.02.0205"],
    ["01.02.2025 ", "01.02.2025"],
    ["31.12.75", "31.12.2075"],
    ["1.1.76", "01.01.1976"],
  ]) {
    test(`${JSON.stringify(typed)} reads as ${shown} and turns the range custom`, async ({ page }) => {
      await from(page).fill(typed);
      await expect(from(page)).toHaveValue(typed);
      await to(page).focus();
      await expect(from(page)).toHaveValue(shown);
      await expect(page.getByRole("button", { name: "This year" })).toHaveAttribute("aria-pressed", "false");
      await expect(page.getByRole("button", { name: "Last year" })).toHaveAttribute("aria-pressed", "false");
    });
  }

  for (const typed of ["29.02.2025", "01.02.20255", "1.2"]) {
    test(`${JSON.stringify(typed)} is no date: the last one stays and the text reverts`, async ({ page }) => {
      await from(page).fill(typed);
      await to(page).focus();
      await expect(from(page)).toHaveValue("01.01.2026");
      await expect(page.getByRole("button", { name: "This year" })).toHaveAttribute("aria-pressed", "true");
    });
  }

  test("Last year gives last year's first and last day", async ({ page }) => {
    await from(page).fill("3.3.2024");
    await page.getByRole("button", { name: "Last year" }).click();
    await expect(from(page)).toHaveValue("01.01.2025");
    await expect(to(page)).toHaveValue("31.12.2025");
    await expect(page.getByRole("button", { name: "Last year" })).toHaveAttribute("aria-pressed", "true");
  });

  test("an empty date keeps Enter from starting the download", async ({ page, core }) => {
    await to(page).fill("");
    await to(page).press("Enter");
    await expect(to(page)).toBeFocused();
    expect(await to(page).evaluate((input: HTMLInputElement) => input.validity.valueMissing)).toBe(true);
    expect(core.names()).not.toContain("download_start");
  });

  test("ArrowDown opens the calendar, and a day chosen there is the date", async ({ page }) => {
    await to(page).press("ArrowDown");
    const calendar = page.getByRole("dialog");
    await expect(calendar.getByRole("grid")).toContainText("Su");
    // It shows the bound date's month, with the month and the year to choose.
    await expect(calendar.getByRole("combobox")).toHaveCount(2);
    await calendar.getByRole("button", { name: /December 3rd, 2026/ }).click();
    await expect(calendar).toHaveCount(0);
    await expect(to(page)).toHaveValue("03.12.2026");
  });
});

test("not signed in: the tenant leads to the sign-in, archiving stays off", async ({ page, core }) => {
  void core;
  await home(page);
  await expect(page.getByTestId("tenant-select")).toHaveText("Connect to AbaNinja");
  await expect(page.getByTestId("archive-duration")).toHaveText("Deactivated");
  await expect(page.getByTestId("archive-duration")).toBeDisabled();
  await page.getByTestId("tenant-select").click();
  await expect(page).toHaveURL(/\/abaninja\/login\?redirect=%2F$/);
});

for (const missing of [
  { name: "a tenant or a folder", signIn: false, focused: "[data-testid=tenant-select]", tenantMissing: true },
  { name: "a folder", signIn: true, focused: "#target", tenantMissing: false },
]) {
  test(`Start without ${missing.name} marks the field that is missing`, async ({ page, core }) => {
    if (missing.signIn) signedIn(core);
    core.on("plugin:path|resolve_directory", () => {
      throw "path.resolve_directory failed";
    });
    await home(page);
    await page.getByRole("button", { name: "Start" }).click();
    const tenant = page.getByTestId("tenant-select");
    await (missing.tenantMissing ? expect(tenant) : expect(tenant).not).toHaveAttribute("aria-invalid", "true");
    await expect(page.locator("#target")).toHaveAttribute("aria-invalid", "true");
    await expect(page.locator(missing.focused)).toBeFocused();
    expect(core.names()).not.toContain("download_start");
  });
}

test("the folder picker: a chosen folder is kept, a cancel changes nothing", async ({ page, core }) => {
  signedIn(core);
  const answers: (string | null)[] = ["/data/export", null];
  core.on("plugin:dialog|open", () => answers.shift());
  await home(page);
  await page.getByTestId("target-folder").click();
  await expect(page.locator("#target")).toHaveValue("/data/export");
  await page.locator("#target").press("Space");
  await expect(page.locator("#target")).toHaveValue("/data/export");
  expect(core.calls.filter((call) => call.cmd === "plugin:dialog|open").map((call) => call.args)).toEqual([
    { options: { multiple: false, directory: true } },
    { options: { multiple: false, directory: true } },
  ]);
  expect(await page.evaluate(() => localStorage.getItem("destination"))).toBe("/data/export");
});

test("Swidoc: a duration is chosen while connected, Disconnect turns it off", async ({ page, core }) => {
  signedIn(core);
  core.on("swidoc_silent_sign_in", () => true);
  core.on("swidoc_sign_out", () => null);
  await home(page);
  await page.getByLabel("Upload to swiDOC").click();
  await expect(page.getByRole("option", { name: /20 years/ })).toContainText(
    "VAT document, construction and real estate",
  );
  await page.getByRole("option", { name: /20 years/ }).click();
  await expect(page.getByTestId("archive-duration")).toHaveText("20 years");
  await page.getByRole("button", { name: "Disconnect" }).click();
  await expect(page.getByTestId("archive-duration")).toHaveText("Deactivated");
  await expect(page.getByTestId("archive-duration")).toBeDisabled();
  await expect(page.getByRole("button", { name: "Connect", exact: true })).toBeVisible();
});

test("a tenant without initials shows its own, on its colour, until its logo loads", async ({ page, core }) => {
  signedIn(core, [
    tenant("u1", "Muster  AG", { initials_color: "rgb(200, 30, 30)", logo: "http://127.0.0.1:9/logo.png" }),
    tenant("u2", "Hans Peter Muster und Co"),
  ]);
  await home(page);
  const initials = page.getByTestId("tenant-select").getByTestId("initials");
  await expect(initials).toHaveText("HPC");
  await page.getByTestId("tenant-select").click();
  await page.getByRole("option", { name: "Muster  AG" }).click();
  await expect(initials).toHaveText("MA");
  await expect(initials).toHaveCSS("background-color", "rgb(200, 30, 30)");
});
