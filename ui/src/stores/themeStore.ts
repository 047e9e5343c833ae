import { create } from "zustand";

const STORAGE_KEY = "theme";

interface ThemeState {
  className: string;
}

function initialTheme(): string {
  const stored = localStorage.getItem(STORAGE_KEY);
  if (stored) {
    return stored;
  }
  return window.matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light";
}

export function applyTheme(className: string): void {
  const classes = document.documentElement.classList;
  classes.remove("light", "dark");
  // classList rejects empty names and names with spaces; a stored value could be either.
  if (/^\S+$/.test(className)) {
    classes.add(className);
  }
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
  const flipped: Record<string, string> = { light: "dark", dark: "light" };
  const current = useThemeStore.getState().className;
  useThemeStore.setState({ className: flipped[current] ?? current });
}
