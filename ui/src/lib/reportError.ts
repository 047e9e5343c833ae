import { toast } from "sonner";
import { isAppError } from "../bridge";
import { translateErrorCode } from "../i18n";

/** Logs a failure; an application error also shows as an error toast in the language in use. */
export function reportError(failure: unknown): void {
  console.error(failure);
  if (isAppError(failure)) {
    toast.error(translateErrorCode(failure.code));
  }
}

/** A promise that nobody waits for and that fails is reported like any failure, not lost. */
export function reportUnhandledRejections(target: Window = window): void {
  target.addEventListener("unhandledrejection", (event) => {
    // The failure is logged by reportError; the web view's own "Uncaught" line would repeat it.
    event.preventDefault();
    reportError(event.reason);
  });
}
