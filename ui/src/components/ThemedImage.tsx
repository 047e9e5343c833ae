import type { ImgHTMLAttributes } from "react";
import { themedSource } from "../lib/themedSource";
import { useThemeStore } from "../stores/themeStore";

export function ThemedImage({ src, ...props }: ImgHTMLAttributes<HTMLImageElement>) {
  const theme = useThemeStore((state) => state.className);
  return <img src={themedSource(src, theme)} {...props} />;
}
