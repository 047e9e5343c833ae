import { create } from "zustand";
import { SwidocMode, type TenantInfo } from "../bridge";
import { DirectoryKind, joinPath, resolveDirectory } from "../bridge/plugins";
import { yearRange } from "../lib/dateText";
import { useAbaninjaStore } from "./abaninjaStore";
import { useSwidocStore } from "./swidocStore";

const DESTINATION_KEY = "destination";
const DEFAULT_FOLDER = "Quillbay";

/** A preset of the date range: "year-N" is the whole year N years before this one. */
export type RangePreset = `year-${number}`;

interface DownloadFormState {
  /** Both none until a tenant is chosen; `tenant` is the list's entry at the time of choosing. */
  tenantId: string | null;
  tenant: TenantInfo | null;
  destination: string | null;
  /** Calendar dates at local midnight; the range may be given backwards. */
  rangeFrom: Date;
  rangeTo: Date;
  /** The preset that set the dates, or "custom" once a date is typed or picked. */
  range: RangePreset | "custom";
  swidoc: SwidocMode;
}

/** `rangeFrom`, `rangeTo` and `range` of a preset "year-N": the year N years before `now`'s. */
export function presetRange(name: RangePreset, now: Date = new Date()) {
  const years = Number.parseInt(name.slice("year-".length), 10);
  const { from, to } = yearRange(now.getFullYear() - years);
  return { rangeFrom: from, rangeTo: to, range: name };
}

export const useDownloadFormStore = create<DownloadFormState>()(() => {
  const { from, to } = yearRange(new Date().getFullYear());
  return {
    tenantId: null,
    tenant: null,
    destination: null,
    rangeFrom: from,
    rangeTo: to,
    range: "year-0",
    swidoc: SwidocMode.Off,
  };
});

export function setRangePreset(name: RangePreset): void {
  useDownloadFormStore.setState(presetRange(name));
}

export function setRangeFrom(date: Date): void {
  useDownloadFormStore.setState({ rangeFrom: date, range: "custom" });
}

export function setRangeTo(date: Date): void {
  useDownloadFormStore.setState({ rangeTo: date, range: "custom" });
}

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
