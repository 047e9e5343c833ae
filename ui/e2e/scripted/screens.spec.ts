import type { Page, TestInfo } from "@playwright/test";
import { expectNamedButtons, settled } from "../reach";
import { expect, signedInHome, tenant, test } from "./core";

// Pictures of every screen in both themes, for a person to look at; they stay in the output folder.
// On each, every button must have a name that a screen reader can say.
async function picture(page: Page, testInfo: TestInfo, name: string) {
  await settled(page);
  await expectNamedButtons(page);
  await page.screenshot({ path: testInfo.outputPath(`${name}.png`) });
}

const muster = tenant("u1", "Muster AG", { initials_color: "#0f8ef2" });

const counts = { total: 8, pending: 3, running: 2, failed: 1, done: 2, warnings: 1, errors: 1 };

for (const theme of ["light", "dark"] as const) {
  test.describe(`in the ${theme} theme`, () => {
    test.use({ colorScheme: theme });

    test("the splash screen", async ({ page, core }, testInfo) => {
      core.hang("plugin:updater|check");
      await page.goto("/");
      await expect(page.getByTestId("splash-status")).toHaveText("Checking for updates");
      await picture(page, testInfo, `splash-${theme}`);
    });

    test("the home screen with an error toast", async ({ page, core }, testInfo) => {
      core.on("swidoc_silent_sign_in", () => {
        throw { code: "shared/network-issues" };
      });
      await page.goto("/");
      await expect(page.getByTestId("download-screen")).toBeVisible();
      await expect(page.locator("[data-sonner-toast]")).toHaveText("Network is not available.");
      await picture(page, testInfo, `home-toast-${theme}`);
    });

    test("the user menu", async ({ page, core }, testInfo) => {
      void core;
      await page.goto("/");
      await page.getByTestId("user-menu").click();
      await page.getByRole("menuitem", { name: "Change language" }).hover();
      await expect(page.getByRole("menuitemradio", { name: "German" })).toBeVisible();
      await picture(page, testInfo, `user-menu-${theme}`);
    });

    test("the sign-in screens", async ({ page, core }, testInfo) => {
      core.on("abaninja_sign_in", () => "otp");
      await page.goto("/");
      await page.getByTestId("tenant-select").click();
      await page.getByLabel("Email").fill("anna@example.com");
      await picture(page, testInfo, `abaninja-login-${theme}`);
      await page.getByLabel("Password").fill("secret");
      await page.getByLabel("Password").press("Enter");
      await page.getByLabel("Two-factor authentication").pressSequentially("1234");
      await picture(page, testInfo, `abaninja-otp-${theme}`);
      await page.goto("/");
      await page.getByRole("button", { name: "Connect", exact: true }).click();
      await page.getByLabel("API token").fill("eyJhbGciOiJIUzI1NiJ9.example-token");
      await picture(page, testInfo, `swidoc-token-${theme}`);
    });

    test("the download screen, idle, with its calendar, and running", async ({ page, core }, testInfo) => {
      core.on("download_start", () => 12);
      await signedInHome(page, core, [muster]);
      await picture(page, testInfo, `download-${theme}`);
      await page.locator("#range-from").press("ArrowDown");
      await expect(page.getByRole("dialog").getByRole("grid")).toBeVisible();
      await picture(page, testInfo, `download-calendar-${theme}`);
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "Start" }).click();
      await core.emit("download_status", { status: counts, downloadId: 12, documentUuid: "d", state: 2 });
      await expect(page.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "38");
      await picture(page, testInfo, `download-running-${theme}`);
      await core.emit("download_done", { status: counts, downloadId: 12, state: 3, code: null });
      await expect(page.locator("[data-sonner-toast]")).toBeVisible();
      await picture(page, testInfo, `download-done-${theme}`);
    });

    test("the history overview and a job's details with its menu", async ({ page, core, history }, testInfo) => {
      const now = new Date();
      const earlier = new Date(now.getTime() - 3_600_000).toISOString().replace("Z", "+00:00");
      history.add({
        downloads: [
          {
            id: 1,
            started_at: "2025-03-04T08:15:00+00:00",
            state: 3,
            tenant_name: "Muster AG",
            range_from: "2024-01-01",
            range_to: "2024-12-31",
          },
          {
            id: 2,
            started_at: earlier,
            state: 2,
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
            file_name: "2024-03-05 Rechnung 2024-001.pdf",
            state: 2,
            started_at: earlier,
          },
          {
            uuid: "b",
            download_id: 1,
            date: "2024-02-10",
            file_name: "2024-02-10 Beleg R-2024-001.pdf",
            state: 3,
            started_at: earlier,
          },
          { uuid: "c", download_id: 1, date: "2024-01-02", file_name: "2024-01-02 Gutschrift CN-7.pdf", state: 0 },
        ],
        messages: [
          {
            download_id: 1,
            document_uuid: "a",
            instant: now.toISOString().replace("Z", "+00:00"),
            severity: 1,
            code: "download/file-overwritten",
          },
          {
            download_id: 1,
            document_uuid: "b",
            instant: now.toISOString().replace("Z", "+00:00"),
            severity: 2,
            code: "download/fetch-failed",
          },
          {
            download_id: 1,
            document_uuid: "b",
            instant: "2025-03-04T08:16:00+00:00",
            severity: 2,
            code: "download/fetch-failed",
          },
        ],
      });
      await signedInHome(page, core, [muster]);
      await page.getByRole("link", { name: "Show history" }).click();
      await expect(page.getByTestId("downloads").locator("tbody tr")).toHaveCount(2);
      await picture(page, testInfo, `history-${theme}`);
      await page.getByRole("link", { name: "Show details" }).nth(1).click();
      await expect(page.getByTestId("document")).toHaveCount(3);
      await picture(page, testInfo, `history-details-${theme}`);
      await page.getByTestId("file-name").first().click({ button: "right" });
      await expect(page.getByRole("menuitem", { name: "Open PDF" })).toBeVisible();
      await picture(page, testInfo, `history-menu-${theme}`);
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "Actions" }).click();
      await expect(page.getByRole("menuitem", { name: "Retry" })).toBeVisible();
      await picture(page, testInfo, `history-actions-${theme}`);
    });
  });
}
