import type { DocumentRecord, DownloadRecord } from "../bridge";
import { readDocuments, readDownload } from "./historyDatabase";
import { canRetry } from "./historySummary";

export interface HistoryDetails {
  documents: DocumentRecord[];
  download: DownloadRecord | null;
  canRetry: boolean;
}

/** One job's records as the details screen shows them: documents first, then the job. */
export async function loadHistoryDetails(id: number): Promise<HistoryDetails> {
  const documents = await readDocuments(id);
  const download = await readDownload(id);
  return { documents, download, canRetry: canRetry(documents) };
}
