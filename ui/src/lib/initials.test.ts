import { describe, expect, it } from "vitest";
import { initialsOf } from "./initials";

describe("initialsOf", () => {
  it.each([
    ["Muster AG", "MA"],
    ["Muster  AG", "MA"],
    [" Muster AG ", "MA"],
    ["Hans Peter Muster und Co", "HPC"],
    ["Hans Peter Muster", "HPM"],
    ["3D Druck GmbH", "DG"],
    ["müller bau", "MB"],
    ["Émile & Fils", "ÉF"],
    ["Muster\tAG", "M"],
    ["(Muster) AG", "A"],
    ["Σ Delta", "ΣD"],
    ["𝒜lpha Beta", "𝒜B"],
    ["", ""],
    ["123 456", ""],
  ])("%j gives %j", (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });
});
