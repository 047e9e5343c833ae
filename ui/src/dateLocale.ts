import type { Locale } from "date-fns";
import { deAT, enUS, frCH, itCH } from "date-fns/locale";
import i18next from "i18next";

// By the language part of the tag, so that the regional forms of real desktops
// (en-US, fr-CH, it-IT) get dates in their own language; anything else gets de-AT.
const byLanguage: Record<string, Locale> = { de: deAT, en: enUS, fr: frCH, it: itCH };

export function dateLocaleOf(language: string | undefined): Locale {
  const part = language?.split("-")[0].toLowerCase();
  return (part !== undefined && Object.hasOwn(byLanguage, part) && byLanguage[part]) || deAT;
}

/** The date locale of the language in use. */
export function dateLocale(): Locale {
  return dateLocaleOf(i18next.language);
}
