import i18next, { type i18n } from "i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { errorKey, initI18n, translateErrorCode } from "./i18n";

const files: Record<string, object> = {
  "/locales/en/translation.json": {
    splash: { "check-update": "Checking for updates" },
    download: { done: { errors: "{{count}} errors" } },
    only: { english: "Only in English" },
  },
  "/locales/de/translation.json": { splash: { "check-update": "Updates werden geprüft" } },
  "/locales/fr/translation.json": { splash: { "check-update": "Recherche de mises à jour en cours…" } },
  "/locales/it/translation.json": { splash: { "check-update": "Verifica aggiornamenti in corso…" } },
};

let requested: string[];

function preferLanguages(languages: string[]) {
  vi.spyOn(navigator, "languages", "get").mockReturnValue(languages);
  vi.spyOn(navigator, "language", "get").mockReturnValue(languages[0] ?? "");
}

async function start(): Promise<i18n> {
  const instance = i18next.createInstance();
  await initI18n(instance);
  return instance;
}

beforeEach(() => {
  requested = [];
  localStorage.clear();
  vi.stubGlobal("fetch", async (url: string) => {
    requested.push(url);
    const body = files[url];
    return body ? Response.json(body) : new Response("", { status: 404 });
  });
});

afterEach(() => localStorage.clear());

describe("the language in use", () => {
  it.each([
    { stored: "fr", preferred: ["de-CH"], language: "fr", files: ["fr", "en"] },
    { stored: null, preferred: ["fr-CH", "de"], language: "fr-CH", files: ["fr", "en"] },
    { stored: "es", preferred: ["pt-BR", "it-CH", "de"], language: "it-CH", files: ["it", "en"] },
    { stored: null, preferred: ["es", "pt"], language: "en", files: ["en"] },
  ])("is $language with $stored stored and $preferred preferred", async ({ stored, preferred, language, files }) => {
    if (stored) localStorage.setItem("i18nextLng", stored);
    preferLanguages(preferred);
    const instance = await start();
    expect(instance.language).toBe(language);
    expect(requested.sort()).toEqual(files.map((lng) => `/locales/${lng}/translation.json`).sort());
    expect(localStorage.getItem("i18nextLng")).toBe(language);
  });

  it("is stored whenever it is changed", async () => {
    preferLanguages(["en-US"]);
    const instance = await start();
    await instance.changeLanguage("it");
    expect(localStorage.getItem("i18nextLng")).toBe("it");
  });

  it("is the page's language, as detected and whenever it is changed", async () => {
    document.documentElement.lang = "en";
    preferLanguages(["fr-CH"]);
    const instance = await start();
    expect(document.documentElement.lang).toBe("fr-CH");
    await instance.changeLanguage("de");
    expect(document.documentElement.lang).toBe("de");
  });
});

describe("texts", () => {
  it("come from the language's file, then English, then the key itself, unescaped", async () => {
    preferLanguages(["de-CH"]);
    const { t } = await start();
    expect(t("splash/check-update")).toBe("Updates werden geprüft");
    expect(t("only/english")).toBe("Only in English");
    expect(t("abaninja/errors/no-text")).toBe("abaninja/errors/no-text");
    expect(t("download/done/errors", { count: 1 })).toBe("1 errors");
    expect(t("download/done/errors", { count: "<b>" })).toBe("<b> errors");
  });
});

const realFiles = import.meta.glob<object>("../public/locales/*/translation.json", { eager: true, import: "default" });

describe("error codes", () => {
  it.each([
    ["abaninja/login-failed", "abaninja/errors/login-failed"],
    ["download/sqlite-failed", "download/errors/sqlite-failed"],
    ["area/reason/detail", "area/errors/reason/detail"],
    ["no-slash", "no-slash"],
  ])("%s has the key %s", (code, key) => {
    expect(errorKey(code)).toBe(key);
  });

  async function startWithRealFiles(language: string): Promise<i18n> {
    vi.stubGlobal("fetch", async (url: string) => {
      const body = realFiles[`../public${url}`];
      return body ? Response.json(body) : new Response("", { status: 404 });
    });
    localStorage.setItem("i18nextLng", language);
    return start();
  }

  it.each([
    ["en", "abaninja/login-failed", "Sign in failed."],
    ["de", "abaninja/login-failed", "Das Login ist leider fehlgeschlagen."],
    ["de-CH", "abaninja/login-failed", "Das Login ist leider fehlgeschlagen."],
    ["en", "download/directory-failed", "The directory structure cannot be created."],
    ["en", "download/sqlite-failed", "Could not access local database."],
    ["fr", "shared/network-issues", "Réseau indisponible."],
    ["it", "abaninja/no-text", "abaninja/errors/no-text"],
    ["en", "area/reason/detail", "area/errors/reason/detail"],
  ])("in %s, %s shows %j", async (language, code, text) => {
    const instance = await startWithRealFiles(language);
    expect(translateErrorCode(code, instance)).toBe(text);
  });
});
