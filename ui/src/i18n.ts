import i18next, { type i18n, type InitOptions } from "i18next";
import LanguageDetector from "i18next-browser-languagedetector";
import HttpBackend from "i18next-http-backend";
import { initReactI18next } from "react-i18next";

export const LANGUAGES = ["en", "de", "fr", "it"] as const;

export const i18nOptions: InitOptions = {
  supportedLngs: [...LANGUAGES],
  // de-CH counts as supported and stays the language in use ...
  nonExplicitSupportedLngs: true,
  // ... while its texts come from the file of "de", then from English.
  load: "languageOnly",
  fallbackLng: "en",
  ns: ["translation"],
  defaultNS: "translation",
  keySeparator: "/",
  interpolation: { escapeValue: false },
  backend: { loadPath: "/locales/{{lng}}/{{ns}}.json" },
  detection: { order: ["localStorage", "navigator"], caches: ["localStorage"] },
};

export function initI18n(instance: i18n = i18next): Promise<unknown> {
  // Screen readers and the web view's hyphenation read the page's language from <html lang>.
  instance.on("languageChanged", (language) => {
    document.documentElement.lang = language;
  });
  return instance.use(HttpBackend).use(LanguageDetector).use(initReactI18next).init(i18nOptions);
}

/** The key of an error code's text: its first "/" becomes "/errors/". */
export function errorKey(code: string): string {
  return code.replace("/", "/errors/");
}

export function translateErrorCode(code: string, instance: i18n = i18next): string {
  return instance.t(errorKey(code));
}
