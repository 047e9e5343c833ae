import { useState } from "react";
import { reportError } from "../lib/reportError";

/**
 * A screen's actions, busy while one runs; a failure is reported and frees
 * the screen again. With `leavesOnSuccess` (a step after which the screen is
 * left) it stays busy once the action succeeds.
 */
export function useBusyAction(
  leavesOnSuccess = false,
): [busy: boolean, run: (action: () => Promise<void>) => Promise<void>] {
  const [busy, setBusy] = useState(false);
  async function run(action: () => Promise<void>) {
    setBusy(true);
    try {
      await action();
      if (!leavesOnSuccess) setBusy(false);
    } catch (failure) {
      setBusy(false);
      reportError(failure);
    }
  }
  return [busy, run];
}
