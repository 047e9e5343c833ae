import { describe, expect, it } from "vitest";
import { expandShortYear, formatDateText, formatIsoDate, localDate, parseDateText } from "./dateText";

const in2026 = new Date(2026, 5, 15);
const ymd = (date: Date | null) => date && [date.getFullYear(), date.getMonth() + 1, date.getDate(), date.getHours()];

describe("a typed date", () => {
  it.each([
    ["1.2.25", [2025, 2, 1, 0]],
    ["01.02.2025", [2025, 2, 1, 0]],
    ["01.02.2025 ", [2025, 2, 1, 0]],
    ["1.2.2025\t", [2025, 2, 1, 0]],
    ["1.2.205", [205, 2, 1, 0]],
    ["1.2.0005", [5, 2, 1, 0]],
    ["29.02.2024", [2024, 2, 29, 0]],
    ["29.2.24", [2024, 2, 29, 0]],
    ["31.12.75", [2075, 12, 31, 0]],
    ["1.1.76", [1976, 1, 1, 0]],
    ["1.1.0", [2000, 1, 1, 0]],
    // Three pieces with a longer third one take the year as written, blank included.
    ["1.2.25 ", [25, 2, 1, 0]],
  ])("%j reads as %j", (text, expected) => {
    expect(ymd(parseDateText(text, in2026))).toEqual(expected);
  });

  it.each([
    "29.02.2025",
    "01.02.20255",
    "31.04.2025",
    "1.13.2025",
    "0.1.2025",
    "1.0.2025",
    "1.1.0000",
    "1.1.000",
    "001.1.2025",
    " 1.1.2025",
    "1.1.2025x",
    "1.1",
    "1.1.",
    "1..2025",
    "1.1.2025.1",
    "1-1-2025",
    "a.b.cc",
    "",
  ])("%j is no date", (text) => {
    expect(parseDateText(text, in2026)).toBeNull();
  });
});

describe("a two-digit year", () => {
  it.each([
    [0, 2026, 2000],
    [75, 2026, 2075],
    [76, 2026, 1976],
    [99, 2026, 1999],
    [49, 2000, 2049],
    [50, 2000, 1950],
    [10, 2090, 2110],
    [39, 2090, 2139],
    [40, 2090, 2040],
  ])("%i in %i is %i", (short, current, year) => {
    expect(expandShortYear(short, current)).toBe(year);
  });
});

describe("a date as text", () => {
  it.each([
    [localDate(2025, 1, 1)!, "01.01.2025", "2025-01-01"],
    [localDate(2025, 12, 31)!, "31.12.2025", "2025-12-31"],
    [localDate(205, 2, 1)!, "01.02.0205", "0205-02-01"],
    [localDate(5, 7, 9)!, "09.07.0005", "0005-07-09"],
  ])("%s is shown as %s and sent as %s", (date, shown, sent) => {
    expect(formatDateText(date)).toBe(shown);
    expect(formatIsoDate(date)).toBe(sent);
  });
});
