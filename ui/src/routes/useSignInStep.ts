import { useState } from "react";
import { reportError } from "../lib/reportError";

/**
 * The step a sign-in screen takes on submit. It is busy while the step runs
 * and stays so once it succeeds, as the screen is then left; a failure is
 * reported and frees the form again.
 */
export function useSignInStep(step: () => Promise<void>): [busy: boolean, run: () => Promise<void>] {
  const [busy, setBusy] = useState(false);
  async function run() {
    setBusy(true);
    try {
      await step();
    } catch (failure) {
      setBusy(false);
      reportError(failure);
    }
  }
  return [busy, run];
}
