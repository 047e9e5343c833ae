import type { TFunction } from "i18next";
import type { DownloadCounts } from "../bridge";

/** The share of documents that have ended, done or failed, in whole per cent (halves up). */
export function progressOf(status: DownloadCounts): number {
  if (status.total <= 0) return 0;
  return Math.round(((status.done + status.failed) * 100) / status.total);
}

export type SummaryKind = "success" | "warning" | "error";

/** The end-of-download text: "3 of 5 … downloaded (1 warnings, 2 errors)", and how grave it is. */
export function doneSummary(status: DownloadCounts, t: TFunction): { text: string; kind: SummaryKind } {
  const extras: string[] = [];
  if (status.warnings > 0) extras.push(t("download/done/warnings", { count: status.warnings }));
  if (status.errors > 0) extras.push(t("download/done/errors", { count: status.errors }));
  let text = t("download/done/message", { ...status });
  if (extras.length > 0) text += ` (${extras.join(", ")})`;
  const kind = status.errors > 0 ? "error" : status.warnings > 0 ? "warning" : "success";
  return { text, kind };
}
