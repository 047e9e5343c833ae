import { describe, expect, it } from "vitest";
import { isAppError } from "./index";

describe("isAppError", () => {
  it.each([
    [{ code: "abaninja/login-failed" }, true],
    [{ code: "shared/network-issues", detail: 1 }, true],
    ["command no_such_command not found", false],
    [{ code: 7 }, false],
    [{ message: "x" }, false],
    [null, false],
    [undefined, false],
    [new Error("abaninja/login-failed"), false],
  ])("tells %j: %s", (failure, expected) => {
    expect(isAppError(failure)).toBe(expected);
  });
});
