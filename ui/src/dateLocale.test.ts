import { format } from "date-fns";
import i18next from "i18next";
import { describe, expect, it } from "vitest";
import { dateLocale, dateLocaleOf } from "./dateLocale";

describe("the date locale", () => {
  it.each([
    ["de", "de-AT", 1, 4],
    ["en", "en-US", 0, 1],
    ["fr", "fr-CH", 1, 4],
    ["it", "it-CH", 1, 4],
    ["en-US", "en-US", 0, 1],
    ["en-GB", "en-US", 0, 1],
    ["fr-CH", "fr-CH", 1, 4],
    ["fr-FR", "fr-CH", 1, 4],
    ["it-IT", "it-CH", 1, 4],
    ["de-CH", "de-AT", 1, 4],
    ["es", "de-AT", 1, 4],
    ["es-ES", "de-AT", 1, 4],
    ["", "de-AT", 1, 4],
    [undefined, "de-AT", 1, 4],
  ])("of %s is %s, weeks from day %i, week 1 holding January %i", (language, code, weekStartsOn, firstWeek) => {
    const locale = dateLocaleOf(language);
    expect(locale.code).toBe(code);
    expect(locale.options).toMatchObject({ weekStartsOn, firstWeekContainsDate: firstWeek });
  });

  it("follows the language in use", async () => {
    await i18next.init({ resources: {} });
    await i18next.changeLanguage("fr");
    expect(format(new Date(2025, 0, 6), "EEEE", { locale: dateLocale() })).toBe("lundi");
    await i18next.changeLanguage("it-IT");
    expect(format(new Date(2025, 0, 6), "EEEE", { locale: dateLocale() })).toBe("lunedì");
    await i18next.changeLanguage("en");
    expect(dateLocale().code).toBe("en-US");
  });
});
