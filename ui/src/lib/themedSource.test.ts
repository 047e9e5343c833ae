import { describe, expect, it } from "vitest";
import { themedSource } from "./themedSource";

describe("themedSource", () => {
  it.each([
    ["/banner.svg", "light", "/banner.svg"],
    ["/banner.svg", "dark", "/banner_inverted.svg"],
    ["/img/a.b.png", "dark", "/img/a.b_inverted.png"],
    ["/banner", "dark", "/banner"],
    [undefined, "dark", undefined],
    ["", "dark", ""],
  ] as const)("%s in %s is %s", (source, theme, expected) => {
    expect(themedSource(source, theme)).toBe(expected);
  });
});
