import { invoke, type UpdaterProgress } from "../bridge";
import { checkUpdate, downloadAndInstall } from "../bridge/plugins";
import { checkAbaninjaSignIn, loadTenants } from "../stores/abaninjaStore";
import { restoreDestination, selectDefaultTenant } from "../stores/downloadFormStore";
import { swidocSilentSignIn } from "../stores/swidocStore";
import { reportError } from "./reportError";

/** Shows a step's text, by translation key, as the splash screen's status line. */
export type StatusCallback = (key: string, values?: Record<string, unknown>) => void;

/** Turns the updater's events into whole percentages of the bytes received. */
export function progressCounter(status: StatusCallback): (progress: UpdaterProgress) => void {
  let total = 1;
  let received = 0;
  return (progress) => {
    if (progress.event === "Started") {
      // Without a length the total stays 1, so the percentage counts bytes × 100.
      total = progress.data.contentLength || 1;
    } else if (progress.event === "Progress") {
      received += progress.data.chunkLength;
      status("splash/install-update", { progress: Math.floor((received / total) * 100) });
    }
  };
}

/** Installs an offered update and restarts into it; ends when there is none. */
export async function checkForUpdate(status: StatusCallback): Promise<void> {
  status("splash/check-update");
  const offer = await checkUpdate();
  if (!offer) return;
  await downloadAndInstall(offer, progressCounter(status));
  status("splash/relaunch");
  await invoke("update_relaunch", { oldVersion: offer.currentVersion, newVersion: offer.version });
}

/** The previous session, one step after another; the first failure ends the phase. */
async function restoreState(status: StatusCallback): Promise<void> {
  status("splash/restore-state");
  if (await checkAbaninjaSignIn()) {
    await loadTenants();
    selectDefaultTenant();
  }
  await swidocSilentSignIn();
  await restoreDestination();
}

/** The page's start-up; each phase reports its own failure, so this never fails. */
export async function startApp(status: StatusCallback): Promise<void> {
  await checkForUpdate(status).catch(reportError);
  await restoreState(status).catch(reportError);
}
