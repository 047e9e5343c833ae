import { DirectoryKind, openUrl, resolveDirectory, revealItemInDir } from "../bridge/plugins";

export const HELP_PAGE = "https://www.quillbay.app/hilfe";

/** The maker's help page, in the system's browser. */
export function openHelpPage(): Promise<void> {
  return openUrl(HELP_PAGE);
}

/** The application's log folder, in the system's file manager. */
export async function showLogs(): Promise<void> {
  await revealItemInDir(await resolveDirectory(DirectoryKind.AppLog));
}
