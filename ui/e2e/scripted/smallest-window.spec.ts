import type { Page, TestInfo } from "@playwright/test";
import { expectInsideWindow, expectNamedButtons, settled } from "../reach";
import { expect, signedInHome, tenant, test } from "./core";

// The window at the least size it can be given, in German, whose texts are the longest.
test.use({ viewport: { width: 640, height: 480 }, timezoneId: "Europe/Zurich" });

test.beforeEach(async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem("i18nextLng", "de"));
});

/** Everything on the screen is reachable; the picture stays in the output folder for a person to look at. */
async function reachable(page: Page, testInfo: TestInfo, name: string) {
  await settled(page);
  await expectInsideWindow(page);
  await expectNamedButtons(page);
  await page.screenshot({ path: testInfo.outputPath(`smallest-${name}.png`) });
}

const longName = tenant("u1", "Muster Treuhand und Revisionsgesellschaft AG", { initials_color: "#0f8ef2" });

const counts = { total: 8, pending: 3, running: 2, failed: 1, done: 2, warnings: 1, errors: 1 };

test("the splash screen", async ({ page, core }, testInfo) => {
  core.hang("plugin:updater|check");
  await page.goto("/");
  await expect(page.getByTestId("splash-status")).toHaveText("Updates werden geprüft");
  await reachable(page, testInfo, "splash");
});

test("the download screen, idle, with its calendar and its menu, and running", async ({ page, core }, testInfo) => {
  core.on("download_start", () => 12);
  await signedInHome(page, core, [longName]);
  await reachable(page, testInfo, "download");
  await page.locator("#range-to").press("ArrowDown");
  await expect(page.getByRole("dialog").getByRole("grid")).toBeVisible();
  await reachable(page, testInfo, "download-calendar");
  await page.keyboard.press("Escape");
  await page.getByTestId("user-menu").click();
  await page.getByRole("menuitem", { name: "Sprache ändern" }).click();
  await expect(page.getByRole("menuitemradio", { name: "Italienisch" })).toBeVisible();
  await reachable(page, testInfo, "user-menu");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "Starten" }).click();
  await core.emit("download_status", { status: counts, downloadId: 12, documentUuid: "d", state: 2 });
  await expect(page.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "38");
  await reachable(page, testInfo, "download-running");
});

test("the sign-in screens", async ({ page, core }, testInfo) => {
  core.on("abaninja_sign_in", () => "otp");
  await page.goto("/");
  await page.getByTestId("tenant-select").click();
  await expect(page).toHaveURL(/\/abaninja\/login/);
  await reachable(page, testInfo, "abaninja-login");
  await page.locator("input[type=email]").fill("anna@example.com");
  await page.locator("input[type=password]").fill("secret");
  await page.locator("input[type=password]").press("Enter");
  await expect(page).toHaveURL(/\/abaninja\/otp/);
  await reachable(page, testInfo, "abaninja-otp");
  await page.goto("/");
  await page.getByRole("button", { name: "Verbinden", exact: true }).click();
  await expect(page.locator("textarea")).toBeVisible();
  await reachable(page, testInfo, "swidoc-token");
});

test("the history overview and a running job's details", async ({ page, core, history }, testInfo) => {
  core.on("download_start", () => 3);
  const started = "2026-06-15T07:15:00+00:00";
  await page.clock.setFixedTime(new Date("2026-06-15T12:00:00+02:00"));
  history.add({
    downloads: [
      {
        id: 1,
        started_at: "2025-03-04T08:15:00+00:00",
        state: 4,
        tenant_name: longName.name,
        range_from: "2024-01-01",
        range_to: "2024-12-31",
      },
      {
        id: 2,
        started_at: started,
        state: 3,
        tenant_name: "Beispiel GmbH",
        range_from: "2025-01-01",
        range_to: "2025-12-31",
      },
    ],
    documents: [
      {
        uuid: "a",
        download_id: 1,
        date: "2024-03-05",
        file_name: "2024-03-05 Lieferantengutschrift Muster Treuhand und Revisionsgesellschaft AG 2024-001.pdf",
        state: 3,
        started_at: started,
      },
      {
        uuid: "b",
        download_id: 1,
        date: "2024-02-10",
        file_name: "2024-02-10 Beleg R-2024-001.pdf",
        state: 2,
        started_at: started,
      },
    ],
    messages: [
      {
        download_id: 1,
        document_uuid: "a",
        instant: started,
        severity: 2,
        code: "abaninja/supplier-credit-note-url-failed",
      },
      { download_id: 1, document_uuid: "b", instant: started, severity: 1, code: "swidoc/file-already-exists" },
    ],
  });
  await signedInHome(page, core, [longName]);
  await page.getByRole("link", { name: "Verlauf anzeigen" }).click();
  await expect(page.getByTestId("downloads").locator("tbody tr")).toHaveCount(2);
  await reachable(page, testInfo, "history");
  await page.getByRole("link", { name: "Details anzeigen" }).nth(1).click();
  await expect(page.getByTestId("document")).toHaveCount(2);
  await reachable(page, testInfo, "history-details");
  await page.getByTestId("file-name").first().click({ button: "right" });
  await expect(page.getByRole("menu")).toBeVisible();
  await reachable(page, testInfo, "history-menu");
});
