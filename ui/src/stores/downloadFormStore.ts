import { create } from "zustand";
import type { TenantInfo } from "../bridge";
import { DirectoryKind, joinPath, resolveDirectory } from "../bridge/plugins";
import { SwidocMode } from "../lib/swidocMode";
import { useAbaninjaStore } from "./abaninjaStore";
import { useSwidocStore } from "./swidocStore";

const DESTINATION_KEY = "destination";
const DEFAULT_FOLDER = "Quillbay";

interface DownloadFormState {
  /** Both none until a tenant is chosen; `tenant` is the list's entry at the time of choosing. */
  tenantId: string | null;
  tenant: TenantInfo | null;
  destination: string | null;
  swidoc: SwidocMode;
}

export const useDownloadFormStore = create<DownloadFormState>()(() => ({
  tenantId: null,
  tenant: null,
  destination: null,
  swidoc: SwidocMode.Off,
}));

export function selectTenant(uuid: string): void {
  const tenant = useAbaninjaStore.getState().tenants.find((entry) => entry.uuid === uuid);
  if (tenant) useDownloadFormStore.setState({ tenantId: uuid, tenant });
}

export function selectDefaultTenant(): void {
  const [first] = useAbaninjaStore.getState().tenants;
  if (first) selectTenant(first.uuid);
}

export function setDestination(path: string): void {
  useDownloadFormStore.setState({ destination: path });
  localStorage.setItem(DESTINATION_KEY, path);
}

/** The last chosen folder, else "Quillbay" in the user's documents. */
export async function restoreDestination(): Promise<void> {
  let path = localStorage.getItem(DESTINATION_KEY);
  if (!path) {
    path = await joinPath(await resolveDirectory(DirectoryKind.Document), DEFAULT_FOLDER);
  }
  setDestination(path);
}

/** Archiving needs a Swidoc sign-in; without one it stays off. */
export function setSwidoc(mode: SwidocMode): void {
  useDownloadFormStore.setState({ swidoc: useSwidocStore.getState().isSignedIn ? mode : SwidocMode.Off });
}
