import type { Theme } from "../stores/themeStore";

/** `/banner.svg` becomes `/banner_inverted.svg` in the dark theme; a source without "." stays. */
export function themedSource(source: string | undefined, theme: Theme): string | undefined {
  if (!source || theme === "light") return source;
  const dot = source.lastIndexOf(".");
  return dot < 0 ? source : `${source.slice(0, dot)}_inverted${source.slice(dot)}`;
}
