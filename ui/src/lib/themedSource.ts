/** `/banner.svg` becomes `/banner_inverted.svg` in any theme but light; a source without "." stays. */
export function themedSource(source: string | undefined, theme: string): string | undefined {
  if (!source || theme === "light") return source;
  const dot = source.lastIndexOf(".");
  return dot < 0 ? source : `${source.slice(0, dot)}_inverted${source.slice(dot)}`;
}
