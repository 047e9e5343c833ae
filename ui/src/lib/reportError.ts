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
