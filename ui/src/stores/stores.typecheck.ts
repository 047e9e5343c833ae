// Checked by the compiler only (`tsc -b`, part of the build): each marked line
// must fail to compile, or the build fails on the unused expectation.
import { setRangePreset, useDownloadFormStore } from "./downloadFormStore";
import { useThemeStore } from "./themeStore";

export function wrongValuesDoNotCompile(): void {
  // @ts-expect-error: a theme is light or dark
  useThemeStore.setState({ className: "sepia" });
  // @ts-expect-error: the presets are whole years back
  setRangePreset("quarter-1");
  // @ts-expect-error: a range is a preset or custom
  useDownloadFormStore.setState({ range: "last-week" });
  // @ts-expect-error: an archive duration is one of the core's modes
  useDownloadFormStore.setState({ swidoc: 7 });
}
