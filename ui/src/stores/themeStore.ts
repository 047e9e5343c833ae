import { create } from "zustand";

const STORAGE_KEY = "theme";

export type Theme = "light" | "dark";

interface ThemeState {
  className: Theme;
}

const isTheme = (value: string | null): value is Theme => value === "light" || value === "dark";

/** The stored theme; without one (or with a value that is no theme) the system's preference. */
function initialTheme(): Theme {
  const stored = localStorage.getItem(STORAGE_KEY);
  if (isTheme(stored)) {
    return stored;
  }
  return window.matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light";
}

export function applyTheme(className: Theme): void {
  const classes = document.documentElement.classList;
  classes.remove("light", "dark");
  classes.add(className);
}

export const useThemeStore = create<ThemeState>()(() => ({ className: initialTheme() }));

// The start value is applied at once but only a change is stored.
applyTheme(useThemeStore.getState().className);
useThemeStore.subscribe((state, previous) => {
  if (state.className === previous.className) return;
  applyTheme(state.className);
  localStorage.setItem(STORAGE_KEY, state.className);
});

export function toggleTheme(): void {
  useThemeStore.setState(({ className }) => ({ className: className === "light" ? "dark" : "light" }));
}
