import { deAT, enUS, frCH, itCH } from "date-fns/locale";
import { describe, expect, it } from "vitest";
import { parseInstant, relativeForm } from "./relativeDate";

// Wednesday, 5 March 2025, noon; each instant is at 09:15 local time.
const base = new Date(2025, 2, 5, 12, 0);
const at = (offset: number) => new Date(2025, 2, 5 + offset, 9, 15);

const locales = { en: enUS, de: deAT, fr: frCH, it: itCH };

describe.each([
  // offset, en, de, fr, it
  [-7, "02/26/2025", "26.02.2025", "26.02.2025", "26.02.2025"],
  [
    -6,
    "last Thursday at 9:15 AM",
    "letzten Donnerstag um 09:15",
    "jeudi la semaine dernière à 09:15",
    "giovedì scorso alle 09:15",
  ],
  [
    -3,
    "last Sunday at 9:15 AM",
    "letzten Sonntag um 09:15",
    "dimanche la semaine dernière à 09:15",
    "domenica scorsa alle 09:15",
  ],
  [-2, "last Monday at 9:15 AM", "letzten Montag um 09:15", "lundi la semaine dernière à 09:15", "lunedì alle 09:15"],
  [-1, "yesterday at 9:15 AM", "gestern um 09:15", "hier à 09:15", "ieri alle 09:15"],
  [0, "today at 9:15 AM", "heute um 09:15", "aujourd’hui à 09:15", "oggi alle 09:15"],
  [1, "tomorrow at 9:15 AM", "morgen um 09:15", "demain à 09:15", "domani alle 09:15"],
  [2, "Friday at 9:15 AM", "Freitag um 09:15", "vendredi la semaine prochaine à 09:15", "venerdì alle 09:15"],
  [4, "Sunday at 9:15 AM", "Sonntag um 09:15", "dimanche la semaine prochaine à 09:15", "domenica alle 09:15"],
  [6, "Tuesday at 9:15 AM", "Dienstag um 09:15", "mardi la semaine prochaine à 09:15", "martedì prossimo alle 09:15"],
  [7, "03/12/2025", "12.03.2025", "12.03.2025", "12.03.2025"],
])("%i days away", (offset, en, de, fr, it_) => {
  it.each([
    ["en", en],
    ["de", de],
    ["fr", fr],
    ["it", it_],
  ] as const)("reads in %s as %j", (language, text) => {
    expect(relativeForm(at(offset), base, locales[language])).toBe(text);
  });
});

describe("a stored instant", () => {
  it.each([
    ["2025-03-04T09:15:27+00:00", Date.UTC(2025, 2, 4, 9, 15, 27, 0)],
    ["2025-03-04T09:15:27.5+00:00", Date.UTC(2025, 2, 4, 9, 15, 27, 500)],
    ["2025-03-04T09:15:27.500+00:00", Date.UTC(2025, 2, 4, 9, 15, 27, 500)],
    ["2025-03-04T09:15:27.123456700+00:00", Date.UTC(2025, 2, 4, 9, 15, 27, 123)],
    ["2025-03-04T09:15:27.123999999+00:00", Date.UTC(2025, 2, 4, 9, 15, 27, 123)],
    ["2025-03-04T10:15:27.123+01:00", Date.UTC(2025, 2, 4, 9, 15, 27, 123)],
    ["2025-03-04T09:15:27Z", Date.UTC(2025, 2, 4, 9, 15, 27, 0)],
  ])("%s is cut to whole milliseconds", (text, millis) => {
    expect(parseInstant(text)?.getTime()).toBe(millis);
  });

  it.each([
    ["2025-03-04t09:15:27.25z", Date.UTC(2025, 2, 4, 9, 15, 27, 250)],
    ["2024-02-29T23:59:59.999-00:30", Date.UTC(2024, 2, 1, 0, 29, 59, 999)],
    ["1969-12-31T23:59:59.9+00:00", Date.UTC(1969, 11, 31, 23, 59, 59, 900)],
    ["0050-06-01T00:00:00+00:00", new Date("0050-06-01T00:00:00Z").getTime()],
    ["2000-12-31T12:00:00+23:59", Date.UTC(2000, 11, 30, 12, 1, 0, 0)],
  ])("%s reads as that instant", (text, millis) => {
    expect(parseInstant(text)?.getTime()).toBe(millis);
  });

  it.each([
    "2025-03-04 09:15:27",
    "2025-03-04T09:15:27",
    "yesterday",
    "",
    "2025-13-04T09:15:27+00:00",
    "2025-00-04T09:15:27+00:00",
    "2025-02-29T09:15:27+00:00",
    "2025-04-31T09:15:27+00:00",
    "2025-03-04T24:00:00+00:00",
    "2025-03-04T09:60:00+00:00",
    "2025-03-04T09:15:60+00:00",
    "2025-03-04T09:15:27.+00:00",
    "2025-03-04T09:15:27.5",
    "2025-03-04T09:15:27+24:00",
    "2025-03-04T09:15:27+01:60",
    "2025-03-04T09:15:27+0100",
    "2025-03-04T09:15:27+00:00 ",
    "2025-03-04T09:15:2a+00:00",
    "+2025-03-04T09:15:27+00:00",
  ])("%j is none", (text) => {
    expect(parseInstant(text)).toBeNull();
  });
});
