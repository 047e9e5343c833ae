import { describe, expect, it } from "vitest";

const files = import.meta.glob<Record<string, unknown>>("../public/locales/*/translation.json", {
  eager: true,
  import: "default",
});

function language(path: string): string {
  return path.split("/").at(-2)!;
}

const byLanguage = Object.fromEntries(Object.entries(files).map(([path, json]) => [language(path), json]));

/** Every leaf as [key, text], in file order. */
function leaves(tree: Record<string, unknown>, prefix = ""): [string, unknown][] {
  return Object.entries(tree).flatMap(([name, value]) => {
    const key = prefix + name;
    return typeof value === "object" && value !== null
      ? leaves(value as Record<string, unknown>, `${key}/`)
      : [[key, value] as [string, unknown]];
  });
}

const placeholders = (text: unknown) => [...String(text).matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe("translation files", () => {
  it("exist for exactly the four languages", () => {
    expect(Object.keys(byLanguage).sort()).toEqual(["de", "en", "fr", "it"]);
  });

  const english = leaves(byLanguage.en);

  describe.each(["de", "en", "fr", "it"])("%s", (lng) => {
    const own = leaves(byLanguage[lng]);

    it("holds English's keys in English's order", () => {
      expect(own.map(([key]) => key)).toEqual(english.map(([key]) => key));
    });

    it("has a non-empty text for every key and lower-case, hyphenated member names", () => {
      for (const [key, text] of own) {
        expect(text, key).toBeTypeOf("string");
        expect((text as string).trim(), key).not.toBe("");
        for (const name of key.split("/")) expect(name, key).toMatch(/^[a-z]+(-[a-z]+)*(-\d+)?$/);
      }
    });

    it("uses the same placeholders as English", () => {
      const expected = new Map(english.map(([key, text]) => [key, placeholders(text)]));
      for (const [key, text] of own) expect(placeholders(text), key).toEqual(expected.get(key));
    });
  });
});
