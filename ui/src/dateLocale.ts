import type { Locale } from "date-fns";
import { deAT, enUS, frCH, itCH } from "date-fns/locale";
import i18next from "i18next";

// By the exact language in use: a regional form such as fr-CH falls to de-AT.
const byLanguage: Record<string, Locale> = { de: deAT, en: enUS, fr: frCH, it: itCH };

export function dateLocaleOf(language: string | undefined): Locale {
  return (language !== undefined && Object.hasOwn(byLanguage, language) && byLanguage[language]) || deAT;
}

/** The date locale of the language in use. */
export function dateLocale(): Locale {
  return dateLocaleOf(i18next.language);
}
