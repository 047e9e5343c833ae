import i18next from "i18next";
import { beforeAll, describe, expect, it } from "vitest";
import en from "../../public/locales/en/translation.json";
import { doneSummary, progressOf } from "./downloadSummary";

const counts = (
  values: Partial<Record<"total" | "done" | "failed" | "pending" | "running" | "warnings" | "errors", number>>,
) => ({
  total: 0,
  pending: 0,
  running: 0,
  failed: 0,
  done: 0,
  warnings: 0,
  errors: 0,
  ...values,
});

beforeAll(async () => {
  await i18next.init({ lng: "en", keySeparator: "/", resources: { en: { translation: en } } });
});

describe("progressOf", () => {
  it.each([
    [counts({ total: 4, done: 1 }), 25],
    [counts({ total: 3, done: 1 }), 33],
    [counts({ total: 8, done: 1 }), 13],
    [counts({ total: 3, done: 2 }), 67],
    [counts({ total: 200, done: 1 }), 1],
    [counts({ total: 400, done: 1 }), 0],
    [counts({ total: 5, done: 3, failed: 2 }), 100],
    [counts({ total: 10, done: 2, failed: 3, pending: 4, running: 1 }), 50],
    [counts({ total: 0 }), 0],
    [counts({ total: 0, done: 0, failed: 0, warnings: 3 }), 0],
  ])("of %j is %i", (status, percent) => {
    expect(progressOf(status)).toBe(percent);
  });
});

describe("doneSummary", () => {
  it.each([
    [
      counts({ total: 5, done: 3, failed: 2, warnings: 1, errors: 2 }),
      "3 of 5 documents were successfully downloaded (1 warnings, 2 errors)",
      "error",
    ],
    [counts({ total: 5, done: 5 }), "5 of 5 documents were successfully downloaded", "success"],
    [
      counts({ total: 4, done: 4, warnings: 2 }),
      "4 of 4 documents were successfully downloaded (2 warnings)",
      "warning",
    ],
    [
      counts({ total: 2, done: 1, failed: 1, errors: 1 }),
      "1 of 2 documents were successfully downloaded (1 errors)",
      "error",
    ],
    [counts({}), "0 of 0 documents were successfully downloaded", "success"],
  ] as const)("of %j reads %j as a %s toast", (status, text, kind) => {
    expect(doneSummary(status, i18next.t)).toEqual({ text, kind });
  });
});
