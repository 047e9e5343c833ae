import type { ImgHTMLAttributes } from "react";
import { useThemeStore } from "../stores/themeStore";

/** `/banner.svg` becomes `/banner_inverted.svg` in any theme but light. */
export function themedSource(source: string | undefined, theme: string): string | undefined {
  if (!source || theme === "light") return source;
  const dot = source.lastIndexOf(".");
  return dot < 0 ? source : `${source.slice(0, dot)}_inverted${source.slice(dot)}`;
}

export function ThemedImage({ src, ...props }: ImgHTMLAttributes<HTMLImageElement>) {
  const theme = useThemeStore((state) => state.className);
  return <img src={themedSource(src, theme)} {...props} />;
}
