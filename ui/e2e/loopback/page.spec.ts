import type {} from "../../src/bridge/index";
import { expect, test } from "./fixtures";

test("the page starts up against the core and reaches it through the loopback host", async ({ app }) => {
  await expect(app.getByTestId("download-screen")).toBeVisible();
  await expect(app.getByRole("banner").getByRole("img", { name: "Quillbay" })).toBeVisible();

  const refusal = await app.evaluate(() =>
    window.__QUILLBAY__!.invoke("no_such_command").then(
      (value) => ({ resolved: value }),
      (reason: unknown) => ({ rejected: reason }),
    ),
  );
  expect(refusal).toEqual({ rejected: expect.stringContaining("no_such_command") });

  const rows = await app.evaluate(() =>
    window.__QUILLBAY__!.invoke("plugin:sql|select", {
      db: "sqlite:default.db",
      query: "SELECT count(*) AS n FROM downloads",
      values: [],
    }),
  );
  expect(rows).toEqual({ columns: ["n"], rows: [[0]] });
});
