export function initialTheme(): string {
  const stored = localStorage.getItem("theme");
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
