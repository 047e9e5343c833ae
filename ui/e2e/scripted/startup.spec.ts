import type {} from "../../src/bridge/index";
import { recordStatusLines, statusLines } from "../statusLine";
import { expect, tenant, test } from "./core";

test.describe("on a system that prefers dark", () => {
  test.use({ colorScheme: "dark" });

  test("the page is dark, with the white banner and a sun, and nothing stored until toggled", async ({
    page,
    core,
  }) => {
    core.hang("plugin:updater|check");
    await page.goto("/");
    const splash = page.getByTestId("splash");
    await expect(splash.getByRole("img", { name: "Quillbay" })).toHaveAttribute("src", "/banner_inverted.svg");
    await expect(page.locator("html")).toHaveClass("dark");
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBeNull();
  });

  test("after start-up the header shows the sun; toggling stores light", async ({ page, core }) => {
    void core;
    await page.goto("/");
    await expect(page.getByTestId("download-screen")).toBeVisible();
    await expect(page.getByRole("banner").getByRole("img", { name: "Quillbay" })).toHaveAttribute(
      "src",
      "/banner_inverted.svg",
    );
    await expect(page.getByTestId("sun")).toBeVisible();
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBeNull();

    await page.getByTestId("theme-toggle").click();
    await expect(page.locator("html")).toHaveClass("light");
    await expect(page.getByTestId("moon")).toBeVisible();
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBe("light");
  });
});

test("start-up restores the session and shows the home screen", async ({ page, core }) => {
  core.on("abaninja_is_signed_in", () => true);
  core.on("abaninja_tenants", () => [tenant("u2", "Muster AG"), tenant("u1", "Beispiel GmbH")]);
  core.on("swidoc_silent_sign_in", () => true);
  await recordStatusLines(page);
  await page.goto("/");
  await expect(page.getByTestId("tenant-select")).toContainText("Beispiel GmbH");
  expect(core.names()).toEqual([
    "plugin:updater|check",
    "abaninja_is_signed_in",
    "abaninja_tenants",
    "swidoc_silent_sign_in",
    "plugin:path|resolve_directory",
    "plugin:path|join",
  ]);
  expect(await statusLines(page)).toEqual(["Loading...", "Checking for updates", "Starting session"]);
  expect(await page.evaluate(() => localStorage.getItem("destination"))).toBe("/home/user/Documents/Quillbay");
  await expect(page).toHaveURL(/\/$/);
});

test("a failing restore step shows one toast and skips the rest", async ({ page, core }) => {
  core.on("abaninja_is_signed_in", () => true);
  core.on("abaninja_tenants", () => {
    throw { code: "abaninja/get-tenants-failed" };
  });
  await page.goto("/");
  await expect(page.getByTestId("download-screen")).toBeVisible();
  const toasts = page.locator("[data-sonner-toast]");
  await expect(toasts).toHaveCount(1);
  await expect(toasts).toHaveText("Could not fetch tenants from AbaNinja.");
  expect(core.names()).not.toContain("swidoc_silent_sign_in");
  expect(core.names()).not.toContain("plugin:path|resolve_directory");
  expect(await page.evaluate(() => localStorage.getItem("destination"))).toBeNull();
  // Signed in, but without tenants: none is chosen.
  await expect(page.getByTestId("tenant-select")).toHaveText("Select tenant");
});

test("a failed update check only reaches the console", async ({ page, core }) => {
  core.on("plugin:updater|check", () => {
    throw "updater: the endpoint cannot be reached";
  });
  const logged: string[] = [];
  page.on("console", (message) => message.type() === "error" && logged.push(message.text()));
  await page.goto("/");
  await expect(page.getByTestId("download-screen")).toBeVisible();
  await expect(page.locator("[data-sonner-toast]")).toHaveCount(0);
  expect(logged).toContain("updater: the endpoint cannot be reached");
  expect(core.names()).toContain("swidoc_silent_sign_in");
});

test("an update shows its progress in whole percentages, then relaunches", async ({ page, core }) => {
  const offer = { rid: 1, currentVersion: "2.0.23", version: "2.1.0", date: null, body: "" };
  core.on("plugin:updater|check", () => offer);
  core.on("plugin:updater|download_and_install", async () => {
    await core.emit("updater_download", { rid: 1, event: "Started", data: { contentLength: 3000 } });
    for (let i = 0; i < 4; i++) {
      await core.emit("updater_download", { rid: 1, event: "Progress", data: { chunkLength: 750 } });
      await page.waitForTimeout(50);
    }
    await core.emit("updater_download", { rid: 1, event: "Finished" });
    return null;
  });
  core.hang("update_relaunch");
  await recordStatusLines(page);
  await page.goto("/");
  await expect(page.getByTestId("splash-status")).toHaveText("Restarting application");
  expect(await statusLines(page)).toEqual([
    "Loading...",
    "Checking for updates",
    "Installing update 25%",
    "Installing update 50%",
    "Installing update 75%",
    "Installing update 100%",
    "Restarting application",
  ]);
  expect(core.calls.at(-1)).toEqual({ cmd: "update_relaunch", args: { oldVersion: "2.0.23", newVersion: "2.1.0" } });
  expect(core.names()).not.toContain("abaninja_is_signed_in");
});

test("texts follow a stored language; a regional one is marked nowhere in the menu", async ({ page, core }) => {
  void core;
  await page.addInitScript(() => localStorage.setItem("i18nextLng", "fr-CH"));
  await page.goto("/");
  await expect(page.getByTestId("download-screen")).toContainText("Exporter et archiver des documents");
  await page.getByTestId("user-menu").click();
  await page.getByRole("menuitem", { name: "Changer de langue" }).click();
  const choices = page.getByRole("menuitemradio");
  await expect(choices).toHaveText(["Allemand", "Français", "Italien", "Anglais"]);
  for (const choice of await choices.all()) await expect(choice).toHaveAttribute("aria-checked", "false");

  await page.getByRole("menuitemradio", { name: "Italien" }).click();
  await expect(page.getByTestId("download-screen")).toContainText("Esporta e archivia documenti");
  expect(await page.evaluate(() => localStorage.getItem("i18nextLng"))).toBe("it");
  await page.getByTestId("user-menu").click();
  await page.getByRole("menuitem", { name: "Cambia lingua" }).click();
  await expect(page.getByRole("menuitemradio", { name: "Italiano" })).toHaveAttribute("aria-checked", "true");
});

test("the help page and the log folder open through the opener", async ({ page, core }) => {
  core.on("plugin:opener|open_url", () => null);
  core.on("plugin:opener|reveal_item_in_dir", () => null);
  core.on("plugin:path|resolve_directory", ({ args }) =>
    args.directory === 17 ? "/home/user/.local/share/app/logs" : "/home/user/Documents",
  );
  await page.goto("/");
  await page.getByTestId("help").click();
  await page.getByTestId("user-menu").click();
  await page.getByRole("menuitem", { name: "v2.0.23" }).click();
  await page.getByRole("menuitem", { name: "Show logs" }).click();
  await expect.poll(() => core.names().filter((name) => name.startsWith("plugin:opener"))).toHaveLength(2);
  expect(core.calls.filter((call) => call.cmd.startsWith("plugin:opener"))).toEqual([
    { cmd: "plugin:opener|open_url", args: { url: "https://www.quillbay.app/hilfe" } },
    { cmd: "plugin:opener|reveal_item_in_dir", args: { paths: ["/home/user/.local/share/app/logs"] } },
  ]);
});

test("the user menu's dark mode entry toggles the theme", async ({ page, core }) => {
  void core;
  await page.goto("/");
  await page.getByTestId("user-menu").click();
  const dark = page.getByRole("menuitemcheckbox", { name: "Dark mode" });
  await expect(dark).toHaveAttribute("aria-checked", "false");
  await dark.click();
  await expect(page.locator("html")).toHaveClass("dark");
  await page.getByTestId("user-menu").click();
  await expect(page.getByRole("menuitemcheckbox", { name: "Dark mode" })).toHaveAttribute("aria-checked", "true");
});
