import { expect, test } from "./fixtures";

// The fake services' demo account, its one-time code, tenant and Swidoc token.
const DEMO = { email: "demo@example.com", password: "demo-password", otp: "123456", tenant: "Muster AG" };
const SWIDOC_TOKEN = "demo-swidoc-token";

test("the AbaNinja sign-in with a one-time code, against the core", async ({ app }) => {
  await app.getByTestId("tenant-select").click();
  await app.getByLabel("Email").fill(DEMO.email);
  await app.getByLabel("Password").fill("wrong");
  await app.getByRole("button", { name: "Sign in" }).click();
  await expect(app.locator("[data-sonner-toast]")).toContainText("Either the email or the password is incorrect.");

  await app.getByLabel("Password").fill(DEMO.password);
  await app.getByLabel("Password").press("Enter");
  await expect(app).toHaveURL(/\/abaninja\/otp\?redirect=%2F$/);

  const code = app.getByLabel("Two-factor authentication");
  await code.pressSequentially("000000");
  await app.getByRole("button", { name: "Sign in" }).click();
  await expect(app.getByText("Your code is not valid.")).toBeVisible();
  // The refused code stays in the boxes; the user types over it.
  await expect(code).toHaveValue("000000");
  for (let i = 0; i < 6; i++) await code.press("Backspace");
  await code.pressSequentially(DEMO.otp);
  await app.getByRole("button", { name: "Sign in" }).click();

  await expect(app.getByTestId("tenant-select")).toContainText(DEMO.tenant);
  await expect(app).toHaveURL(/\/$/);
  expect(await app.evaluate(() => window.__QUILLBAY__!.invoke("abaninja_is_signed_in"))).toBe(true);
});

test("the Swidoc token, against the core", async ({ app }) => {
  await app.getByRole("button", { name: "Connect", exact: true }).click();
  const token = app.getByLabel("API token");
  await token.fill("not-the-token");
  await app.getByRole("button", { name: "Connect" }).click();
  await expect(app.getByText("Your API token is invalid.")).toBeVisible();
  await expect(token).toHaveValue("not-the-token");

  await token.fill(`  ${SWIDOC_TOKEN}\n`);
  await app.getByRole("button", { name: "Connect" }).click();
  await expect(app.getByTestId("archive-duration")).toHaveText("10 years");
  await expect(app).toHaveURL(/\/$/);
});
