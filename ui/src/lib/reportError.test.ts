import i18next from "i18next";
import { toast } from "sonner";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { reportError, reportUnhandledRejections } from "./reportError";

beforeAll(() =>
  i18next.init({
    lng: "de",
    fallbackLng: "en",
    keySeparator: "/",
    resources: {
      en: { translation: { abaninja: { errors: { "login-failed": "Sign in failed." } } } },
      de: { translation: { abaninja: { errors: { "login-failed": "Das Login ist leider fehlgeschlagen." } } } },
    },
  }),
);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("reportError", () => {
  it("logs an application error and shows its text in the language in use", () => {
    const shown = vi.spyOn(toast, "error");
    reportError({ code: "abaninja/login-failed" });
    expect(shown.mock.calls).toEqual([["Das Login ist leider fehlgeschlagen."]]);
    expect(console.error).toHaveBeenCalledWith({ code: "abaninja/login-failed" });
  });

  it.each([
    ["a refusal text", "command not permitted"],
    ["a code that is no text", { code: 3 }],
    ["an object without code", { message: "x" }],
    ["an exception", new Error("boom")],
    ["nothing", undefined],
  ])("only logs %s", (_, failure) => {
    const shown = vi.spyOn(toast, "error");
    reportError(failure);
    expect(shown).not.toHaveBeenCalled();
    expect(console.error).toHaveBeenCalledWith(failure);
  });
});

describe("a rejection nobody handles", () => {
  beforeAll(() => reportUnhandledRejections());

  it.each([
    ["an application error", { code: "abaninja/login-failed" }, [["Das Login ist leider fehlgeschlagen."]]],
    ["a refusal text", "command not permitted", []],
  ])("reaches reportError: %s", (_, reason, toasts) => {
    const shown = vi.spyOn(toast, "error");
    const event = new PromiseRejectionEvent("unhandledrejection", {
      promise: Promise.resolve(),
      reason,
      cancelable: true,
    });
    window.dispatchEvent(event);
    expect(shown.mock.calls).toEqual(toasts);
    expect(console.error).toHaveBeenCalledExactlyOnceWith(reason);
    expect(event.defaultPrevented).toBe(true);
  });
});
