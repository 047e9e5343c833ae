import { afterEach, describe, expect, it, vi } from "vitest";

function prefer(scheme: "dark" | "light") {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: query === `(prefers-color-scheme: ${scheme})` }));
}

async function freshStore() {
  vi.resetModules();
  return import("./themeStore");
}

const rootClasses = () => [...document.documentElement.classList];

afterEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
});

describe("the theme", () => {
  it.each([
    [null, "dark", "dark"],
    [null, "light", "light"],
    ["light", "dark", "light"],
    ["dark", "light", "dark"],
  ] as const)(
    "starts from %s stored on a system preferring %s as %s, applied but not stored",
    async (stored, scheme, theme) => {
      if (stored) localStorage.setItem("theme", stored);
      prefer(scheme);
      document.documentElement.classList.add(theme === "dark" ? "light" : "dark");
      const { useThemeStore } = await freshStore();
      expect(useThemeStore.getState().className).toBe(theme);
      expect(rootClasses()).toEqual([theme]);
      expect(localStorage.getItem("theme")).toBe(stored);
    },
  );

  it("toggles between light and dark, storing each change", async () => {
    prefer("dark");
    const { toggleTheme, useThemeStore } = await freshStore();
    toggleTheme();
    expect([useThemeStore.getState().className, rootClasses(), localStorage.getItem("theme")]).toEqual([
      "light",
      ["light"],
      "light",
    ]);
    toggleTheme();
    expect([useThemeStore.getState().className, rootClasses(), localStorage.getItem("theme")]).toEqual([
      "dark",
      ["dark"],
      "dark",
    ]);
  });

  it.each(["sepia", "", "dark light"])(
    "takes a stored %j as nothing stored and leaves it until a toggle",
    async (stored) => {
      localStorage.setItem("theme", stored);
      prefer("dark");
      const { toggleTheme, useThemeStore } = await freshStore();
      expect([useThemeStore.getState().className, rootClasses(), localStorage.getItem("theme")]).toEqual([
        "dark",
        ["dark"],
        stored,
      ]);
      toggleTheme();
      expect([useThemeStore.getState().className, rootClasses(), localStorage.getItem("theme")]).toEqual([
        "light",
        ["light"],
        "light",
      ]);
    },
  );
});
