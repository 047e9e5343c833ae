import i18next from "i18next";
import { toast } from "sonner";
import {
  DOWNLOAD_DONE_EVENT,
  DOWNLOAD_STATUS_EVENT,
  listen,
  type DocumentStatusPayload,
  type DownloadDonePayload,
} from "../bridge";
import { notify } from "../bridge/plugins";
import { ShowDetailsLink } from "../components/ShowDetailsLink";
import { doneSummary, progressOf } from "../lib/downloadSummary";
import { reportError } from "../lib/reportError";
import { PRODUCT_NAME } from "../version";
import { endDownload, useDownloadStore } from "./downloadStore";

/** The details of a running job read again at most once a second, whatever the pace of events. */
export const REFRESH_INTERVAL_MS = 1000;

/** Any job's document changed: the progress follows every event, the refresh stamp at most once a second. */
export function onDownloadStatus({ status }: DocumentStatusPayload): void {
  const now = Date.now();
  const { invalidate } = useDownloadStore.getState();
  useDownloadStore.setState({
    progress: progressOf(status),
    ...(now - invalidate > REFRESH_INTERVAL_MS ? { invalidate: now } : {}),
  });
}

/** A job ended: a toast with its summary and a link to its details, and a system notification. */
export function onDownloadDone({ status, downloadId, code }: DownloadDonePayload): void {
  endDownload(downloadId);
  if (typeof code === "string" && code !== "") reportError({ code });
  const { text, kind } = doneSummary(status, i18next.t);
  toast[kind](text, { action: <ShowDetailsLink downloadId={downloadId} /> });
  // Best effort: a desktop without a notification service still has the toast.
  notify(PRODUCT_NAME, text).catch((failure: unknown) => console.error(failure));
}

/** Registers both listeners for the page's lifetime; called once when the page loads. */
export async function listenToDownloads(): Promise<void> {
  await listen(DOWNLOAD_STATUS_EVENT, onDownloadStatus);
  await listen(DOWNLOAD_DONE_EVENT, onDownloadDone);
}
