import { create } from "zustand";
import { invoke, Language } from "../bridge";
import { formatIsoDate } from "../lib/dateText";
import { useDownloadFormStore } from "./downloadFormStore";

interface DownloadState {
  /** The job this page started or retried and has not yet seen end; set while it runs. */
  downloadId: number | null;
  /** Per cent of the running job's documents that have ended. */
  progress: number;
  /** Milliseconds since 1970; each change asks the running job's details to read again. */
  invalidate: number;
}

export const useDownloadStore = create<DownloadState>()(() => ({
  downloadId: null,
  progress: 0,
  invalidate: Date.now(),
}));

// Jobs whose end the page has seen. A short job may end before the answer of
// `download_start` arrives; its id must then not count as running.
const ended = new Set<number>();

/** A job has ended: nothing runs any more, and its details read once more. */
export function endDownload(downloadId: number): void {
  ended.add(downloadId);
  useDownloadStore.setState({ downloadId: null, progress: 0, invalidate: Date.now() });
}

/** Starts a job with the form's settings; without a folder or a tenant it does nothing. */
export async function startDownload(): Promise<void> {
  const { destination, tenant, rangeFrom, rangeTo, swidoc } = useDownloadFormStore.getState();
  if (!destination || !tenant) return;
  // A backwards range is sent the right way round; the form keeps it as typed.
  const [from, to] = rangeFrom > rangeTo ? [rangeTo, rangeFrom] : [rangeFrom, rangeTo];
  const downloadId = await invoke("download_start", {
    config: {
      tenantName: tenant.name,
      tenantId: tenant.uuid,
      rangeFrom: formatIsoDate(from),
      rangeTo: formatIsoDate(to),
      destination,
      swidoc,
      language: tenant.language ?? Language.English,
    },
  });
  if (!ended.has(downloadId)) useDownloadStore.setState({ downloadId });
}

/** Runs an earlier job again over its documents that are not done. */
export async function retryDownload(downloadId: number): Promise<void> {
  useDownloadStore.setState({ downloadId });
  try {
    await invoke("download_retry", { downloadId });
  } catch (failure) {
    useDownloadStore.setState({ downloadId: null });
    throw failure;
  }
  useDownloadStore.setState({ progress: 0 });
}

/** Stops the running job; answers once it has ended. */
export async function cancelDownload(): Promise<void> {
  const cancelled = useDownloadStore.getState().downloadId;
  await invoke("download_cancel");
  // A job started meanwhile keeps running for the page.
  if (useDownloadStore.getState().downloadId === cancelled) useDownloadStore.setState({ downloadId: null });
}
