import type { Page } from "@playwright/test";
import { expect, test } from "./fixtures";

// The fake services' demo account; its documents are dated 2024.
const DEMO = { email: "demo@example.com", password: "demo-password", otp: "123456", tenant: "Muster AG" };

// The first fetch of the invoice's PDF fails; every file comes slowly enough to watch the progress.
test.use({
  apiFaults: [
    [
      { path: "/files/invoices/*", status: 500, times: 1 },
      { path: "/files/*", delayMs: 400 },
    ],
    { scope: "worker" },
  ],
});

const toasts = (page: Page) => page.locator("[data-sonner-toast]");

async function signIn(app: Page) {
  await app.getByTestId("tenant-select").click();
  await app.getByLabel("Email").fill(DEMO.email);
  await app.getByLabel("Password").fill(DEMO.password);
  await app.getByLabel("Password").press("Enter");
  await app.getByLabel("Two-factor authentication").pressSequentially(DEMO.otp);
  await app.getByRole("button", { name: "Sign in" }).click();
  await expect(app.getByTestId("tenant-select")).toContainText(DEMO.tenant);
}

test("sign in, export a year, watch it, look back and retry the failed document", async ({ app }, testInfo) => {
  await signIn(app);
  await app.locator("#range-from").fill("01.01.2024");
  await app.locator("#range-to").fill("31.12.2024");
  await app.getByRole("button", { name: "Start" }).click();

  // While the job runs: the progress, the link to its details and Cancel.
  await expect(app.getByRole("button", { name: "Cancel" })).toBeVisible();
  await expect(app.getByRole("progressbar")).toBeVisible();
  await expect(app.getByRole("progressbar")).not.toHaveAttribute("aria-valuenow", "0", { timeout: 15_000 });

  // Its end: the invoice failed once, the rest is done.
  const summary = toasts(app).filter({ hasText: "documents were successfully downloaded" });
  await expect(summary).toContainText("documents were successfully downloaded (1 errors)", { timeout: 30_000 });
  await expect(summary).toHaveAttribute("data-type", "error");
  const [, done, total] = /(\d+) of (\d+)/.exec((await summary.textContent())!)!.map(Number);
  expect(total - done).toBe(1);
  await expect(app.getByRole("button", { name: "Start" })).toBeVisible();

  // The history lists the job; its details show the failed invoice.
  await app.getByRole("link", { name: "Show history" }).click();
  const rows = app.getByTestId("downloads").locator("tbody tr");
  await expect(rows).toHaveCount(1);
  await expect(rows.nth(0)).toContainText("Error");
  await expect(rows.nth(0)).toContainText("01.01.2024 - 31.12.2024");
  await rows.nth(0).getByRole("link", { name: "Show details" }).click();
  await expect(app.getByTestId("summary")).toHaveText(`${done} Done1 Errors`);
  const failed = app.getByTestId("document").filter({ hasText: "Error" });
  await expect(failed).toHaveCount(1);
  await app.screenshot({ path: testInfo.outputPath("details-with-failure.png") });
  await expect(app.getByTestId("message")).toHaveText(/The file could not be downloaded\./);

  // A missing file cannot be opened; a written one can.
  await failed.getByTestId("file-name").click({ button: "right" });
  await app.getByRole("menuitem", { name: "Open PDF" }).click();
  await expect(toasts(app).filter({ hasText: "The file could not be found." })).toBeVisible();
  const written = app.getByTestId("document").filter({ hasText: "Done" }).first();
  await written.getByTestId("file-name").click({ button: "right" });
  await app.getByRole("menuitem", { name: "Open PDF" }).click();
  await expect(toasts(app).filter({ hasText: "The file could not be found." })).toHaveCount(1);

  // Retry: the job runs again over the failed invoice, and every document ends done.
  await app.getByRole("button", { name: "Actions" }).click();
  await app.getByRole("menuitem", { name: "Retry" }).click();
  await expect(toasts(app).filter({ hasText: "1 of 1 documents were successfully downloaded" })).toBeVisible({
    timeout: 30_000,
  });
  await expect(app.getByTestId("summary")).toHaveText(`${total} Done`);
  await expect(app.getByTestId("document").filter({ hasText: "Error" })).toHaveCount(0);
  await expect(app.getByTestId("message")).toHaveCSS("opacity", "0.5");
  await app.getByRole("button", { name: "Actions" }).click();
  await expect(app.getByRole("menuitem", { name: "Retry" })).toBeDisabled();
  await app.keyboard.press("Escape");
  await app.screenshot({ path: testInfo.outputPath("details-after-retry.png") });
});
