import { useRef, useState } from "react";
import { reportError } from "../lib/reportError";

/** One of a screen's actions, as its button or menu item runs it. */
export interface Action {
  /** From the start of a run until it ends. */
  busy: boolean;
  /** Runs the action unless a run is under way; never fails. */
  run: () => Promise<void>;
}

/**
 * Busy while `act` runs; a failure goes to reportError, once, and frees the
 * action again. With `leavesOnSuccess` (a step after which the screen is left)
 * it stays busy once `act` has succeeded.
 */
export function useAction(act: () => Promise<unknown>, { leavesOnSuccess = false } = {}): Action {
  const [busy, setBusy] = useState(false);
  // Set at once, so that a second click before the next render starts nothing.
  const running = useRef(false);

  async function run() {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await act();
      if (leavesOnSuccess) return;
    } catch (failure) {
      reportError(failure);
    }
    running.current = false;
    setBusy(false);
  }

  return { busy, run };
}
