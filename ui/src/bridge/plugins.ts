// The shell's plugin commands that the page uses, as plain functions.
import { UPDATER_EVENT, type UpdateOffer, type UpdaterProgress } from "./commands";
import { invoke, listen } from "./index";

/** The shell's directory kinds that the page asks for. */
export const DirectoryKind = { Document: 6, AppLog: 17 } as const;

export function checkUpdate(): Promise<UpdateOffer | null> {
  return invoke("plugin:updater|check");
}

/** Downloads and installs the offer; `onProgress` sees the offer's progress events until it is done. */
export async function downloadAndInstall(
  offer: UpdateOffer,
  onProgress: (progress: UpdaterProgress) => void,
): Promise<void> {
  const stop = await listen(UPDATER_EVENT, (progress) => {
    if (progress.rid === offer.rid) onProgress(progress);
  });
  try {
    await invoke("plugin:updater|download_and_install", { rid: offer.rid });
  } finally {
    stop();
  }
}

export async function openUrl(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}

export async function revealItemInDir(path: string): Promise<void> {
  await invoke("plugin:opener|reveal_item_in_dir", { paths: [path] });
}

export function resolveDirectory(directory: number): Promise<string> {
  return invoke("plugin:path|resolve_directory", { directory });
}

export function joinPath(...paths: string[]): Promise<string> {
  return invoke("plugin:path|join", { paths });
}

/** The system's folder picker for one folder; null when the user cancels. */
export function pickFolder(): Promise<string | null> {
  return invoke("plugin:dialog|open", { options: { multiple: false, directory: true } });
}

/** Asks the user to confirm, with a warning icon and the system's OK and Cancel. */
export function confirmDialog(message: string, title: string): Promise<boolean> {
  return invoke("plugin:dialog|confirm", { message, title, kind: "warning" });
}

export async function notify(title: string, body: string): Promise<void> {
  await invoke("plugin:notification|notify", { options: { title, body } });
}

/** Opens a PDF file with the system's default application; a missing file is a failure. */
export async function openPath(path: string): Promise<void> {
  await invoke("plugin:opener|open_path", { path });
}
