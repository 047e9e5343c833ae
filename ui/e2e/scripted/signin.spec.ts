import type { Page } from "@playwright/test";
import { expect, tenant, test, type ScriptedCore } from "./core";

async function openAbaninjaSignIn(page: Page) {
  await page.goto("/");
  await page.getByTestId("tenant-select").click();
  await expect(page).toHaveURL(/\/abaninja\/login\?redirect=%2F$/);
}

async function signIn(page: Page, email: string, password: string) {
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password").fill(password);
  await page.getByLabel("Password").press("Enter");
}

test("a sign-in that asks for a code keeps redirect and ends on it with the first tenant", async ({ page, core }) => {
  core.on("abaninja_sign_in", () => "otp");
  core.on("abaninja_otp", () => null);
  core.on("abaninja_tenants", () => [tenant("u2", "Zeta AG"), tenant("u1", "Alpha AG")]);
  await openAbaninjaSignIn(page);
  await expect(page.getByLabel("Email")).toBeFocused();
  await signIn(page, "  anna@example.com ", "  secret ");

  await expect(page).toHaveURL(/\/abaninja\/otp\?redirect=%2F$/);
  await expect(page.getByText("AbaNinja requires Two-factor authentication.")).toBeVisible();
  await page.getByLabel("Two-factor authentication").pressSequentially("12a4");
  await page.getByRole("button", { name: "Sign in" }).click();

  await expect(page.getByTestId("tenant-select")).toContainText("Alpha AG");
  await expect(page).toHaveURL(/127\.0\.0\.1:\d+\/$/);
  expect(core.calls.filter((call) => !call.cmd.startsWith("plugin:") && !call.cmd.endsWith("silent_sign_in"))).toEqual([
    { cmd: "abaninja_is_signed_in", args: {} },
    { cmd: "abaninja_sign_in", args: { username: "anna@example.com", password: "  secret " } },
    { cmd: "abaninja_otp", args: { otp: "12a4" } },
    { cmd: "abaninja_tenants", args: { withLogos: "." } },
  ]);
});

test("a refused sign-in shows its text and gives the form back with its values", async ({ page, core }) => {
  let refuse: (failure: unknown) => void = () => {};
  core.on("abaninja_sign_in", () => new Promise((_, reject) => (refuse = reject)));
  await openAbaninjaSignIn(page);
  await signIn(page, "anna@example.com", "wrong");

  await expect(page.getByLabel("Email")).toBeDisabled();
  await expect(page.getByLabel("Password")).toBeDisabled();
  await expect(page.getByRole("button", { name: "Cancel" })).toBeDisabled();
  await expect(page.getByRole("button", { name: "Sign in" })).toBeDisabled();
  await expect(page.getByTestId("spinner")).toBeVisible();
  refuse({ code: "abaninja/login-invalid" });

  await expect(page.locator("[data-sonner-toast]")).toHaveText("Either the email or the password is incorrect.");
  await expect(page.getByLabel("Email")).toBeEnabled();
  await expect(page.getByLabel("Email")).toHaveValue("anna@example.com");
  await expect(page.getByLabel("Password")).toHaveValue("wrong");
  await expect(page).toHaveURL(/\/abaninja\/login/);
});

test("an incomplete or malformed form is not sent", async ({ page, core }) => {
  await openAbaninjaSignIn(page);
  await page.getByRole("button", { name: "Sign in" }).click();
  await signIn(page, "not-an-address", "pw");
  await expect(page.getByLabel("Email")).toBeFocused();
  expect(core.names()).not.toContain("abaninja_sign_in");
});

test("a sign-in whose tenant list fails keeps the screen and counts as signed in", async ({ page, core }) => {
  core.on("abaninja_sign_in", () => "done");
  core.on("abaninja_tenants", () => {
    throw { code: "abaninja/get-tenants-failed" };
  });
  await openAbaninjaSignIn(page);
  await signIn(page, "anna@example.com", "pw");
  await expect(page.locator("[data-sonner-toast]")).toHaveText("Could not fetch tenants from AbaNinja.");
  await expect(page).toHaveURL(/\/abaninja\/login/);
  await expect(page.getByLabel("Email")).toBeEnabled();
});

test("Cancel goes back one step: from the code to the sign-in, from there home", async ({ page, core }) => {
  core.on("abaninja_sign_in", () => "otp");
  await openAbaninjaSignIn(page);
  await signIn(page, "anna@example.com", "pw");
  await expect(page).toHaveURL(/\/abaninja\/otp/);
  await page.getByRole("button", { name: "Cancel" }).click();
  await expect(page).toHaveURL(/\/abaninja\/login\?redirect=%2F$/);
  await page.getByRole("button", { name: "Cancel" }).click();
  await expect(page.getByTestId("download-screen")).toBeVisible();
});

test("a refused code stays in the boxes", async ({ page, core }) => {
  core.on("abaninja_sign_in", () => "otp");
  core.on("abaninja_otp", () => {
    throw { code: "abaninja/otp-invalid" };
  });
  await openAbaninjaSignIn(page);
  await signIn(page, "anna@example.com", "pw");
  const code = page.getByLabel("Two-factor authentication");
  await expect(code).toHaveAttribute("maxlength", "6");
  await expect(code).toHaveAttribute("autocomplete", "one-time-code");
  await expect(code).toHaveAttribute("inputmode", "numeric");
  await code.pressSequentially("123456");
  await code.press("Enter");
  await expect(page.locator("[data-sonner-toast]")).toHaveText("Your code is not valid.");
  await expect(code).toHaveValue("123456");
  await expect(code).toBeEnabled();
});

test.describe("the Swidoc token", () => {
  test("is sent without the line break it was pasted with, and archiving becomes ten years", async ({ page, core }) => {
    core.on("swidoc_sign_in", () => null);
    await page.goto("/");
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await expect(page).toHaveURL(/\/swidoc\/login$/);
    await page.getByLabel("API token").fill("\t tok-123\n");
    await page.getByRole("button", { name: "Connect" }).click();
    await expect(page.getByTestId("archive-duration")).toHaveText("10 years");
    expect(core.calls.find((call) => call.cmd === "swidoc_sign_in")).toEqual({
      cmd: "swidoc_sign_in",
      args: { token: "tok-123" },
    });
  });

  test("of blanks only passes the form and is sent empty; a refusal keeps the text", async ({ page, core }) => {
    core.on("swidoc_sign_in", () => {
      throw { code: "swidoc/token-invalid" };
    });
    await page.goto("/");
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByRole("button", { name: "Connect" }).click();
    expect(core.names()).not.toContain("swidoc_sign_in");

    await page.getByLabel("API token").fill("   ");
    await page.getByRole("button", { name: "Connect" }).click();
    await expect(page.locator("[data-sonner-toast]")).toHaveText("Your API token is invalid.");
    await expect(page.getByLabel("API token")).toHaveValue("   ");
    await expect(page.getByLabel("API token")).toBeEnabled();
    expect(core.calls.find((call) => call.cmd === "swidoc_sign_in")?.args).toEqual({ token: "" });
  });
});

test.describe("while the code or the token is checked", () => {
  for (const screen of [
    {
      name: "the code",
      cmd: "abaninja_otp",
      open: async (page: Page, core: ScriptedCore) => {
        core.on("abaninja_sign_in", () => "otp");
        await openAbaninjaSignIn(page);
        await signIn(page, "anna@example.com", "pw");
        await page.getByLabel("Two-factor authentication").pressSequentially("123456");
      },
      field: "Two-factor authentication",
      submit: "Sign in",
      code: "abaninja/otp-invalid",
      text: "Your code is not valid.",
    },
    {
      name: "the token",
      cmd: "swidoc_sign_in",
      open: async (page: Page) => {
        await page.goto("/");
        await page.getByRole("button", { name: "Connect", exact: true }).click();
        await page.getByLabel("API token").fill("tok");
      },
      field: "API token",
      submit: "Connect",
      code: "swidoc/token-invalid",
      text: "Your API token is invalid.",
    },
  ]) {
    test(`${screen.name}: its input and button wait, Cancel stays open, a refusal shows once`, async ({
      page,
      core,
    }) => {
      let refuse: (failure: unknown) => void = () => {};
      core.on(screen.cmd, () => new Promise((_, reject) => (refuse = reject)));
      await screen.open(page, core);
      const submit = page.getByRole("button", { name: screen.submit, exact: true });
      await submit.click();

      await expect(submit).toBeDisabled();
      await expect(submit.getByTestId("spinner")).toBeVisible();
      await expect(page.getByLabel(screen.field)).toBeDisabled();
      await expect(page.getByRole("button", { name: "Cancel" })).toBeEnabled();
      refuse({ code: screen.code });

      await expect(page.locator("[data-sonner-toast]")).toHaveText([screen.text]);
      await expect(submit).toBeEnabled();
      await expect(page.getByLabel(screen.field)).toBeEnabled();
      expect(core.names().filter((name) => name === screen.cmd)).toHaveLength(1);
    });
  }
});
