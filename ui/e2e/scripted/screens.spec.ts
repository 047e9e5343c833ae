import type { Page, TestInfo } from "@playwright/test";
import { expect, test } from "./core";

// Pictures of every screen in both themes, for a person to look at; they stay in the output folder.
async function picture(page: Page, testInfo: TestInfo, name: string) {
  await page.evaluate(() => document.fonts.ready);
  // Entrance effects last half a second.
  await page.waitForTimeout(600);
  await page.screenshot({ path: testInfo.outputPath(`${name}.png`) });
}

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
      await page.getByRole("link", { name: "Connect to AbaNinja" }).click();
      await page.getByLabel("Email").fill("anna@example.com");
      await picture(page, testInfo, `abaninja-login-${theme}`);
      await page.getByLabel("Password").fill("secret");
      await page.getByLabel("Password").press("Enter");
      await page.getByLabel("Two-factor authentication").pressSequentially("1234");
      await picture(page, testInfo, `abaninja-otp-${theme}`);
      await page.goto("/");
      await page.getByRole("link", { name: "Connect", exact: true }).click();
      await page.getByLabel("API token").fill("eyJhbGciOiJIUzI1NiJ9.example-token");
      await picture(page, testInfo, `swidoc-token-${theme}`);
    });
  });
}
