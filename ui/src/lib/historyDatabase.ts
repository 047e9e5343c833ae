// The page's handle on the history tables: reads and deletes only, each a
// statement of its own on the core's open connection.
import {
  execute,
  select,
  type DocumentKind,
  type DocumentRecord,
  type DownloadRecord,
  type Language,
  type MessageRecord,
  type ProcessState,
  type Severity,
  type SwidocMode,
} from "../bridge";

interface DownloadRow {
  id: number;
  started_at: string;
  ended_at: string | null;
  tenant_id: string;
  tenant_name: string;
  state: ProcessState;
  range_from: string;
  range_to: string;
  destination: string;
  swidoc: SwidocMode;
  language: Language;
}

interface DocumentRow {
  download_id: number;
  uuid: string;
  kind: DocumentKind;
  date: string;
  remote_id: string;
  file_name: string;
  number: string;
  state: ProcessState;
  started_at: string | null;
}

interface MessageRow {
  document_uuid: string;
  instant: string;
  severity: Severity;
  code: string;
}

function downloadRecord(row: DownloadRow): DownloadRecord {
  return {
    id: row.id,
    startedAt: row.started_at,
    endedAt: row.ended_at,
    tenantId: row.tenant_id,
    tenantName: row.tenant_name,
    state: row.state,
    rangeFrom: row.range_from,
    rangeTo: row.range_to,
    destination: row.destination,
    swidoc: row.swidoc,
    language: row.language,
  };
}

function documentRecord(row: DocumentRow, messages: MessageRecord[]): DocumentRecord {
  return {
    downloadId: row.download_id,
    uuid: row.uuid,
    kind: row.kind,
    date: row.date,
    remoteId: row.remote_id,
    fileName: row.file_name,
    number: row.number,
    state: row.state,
    startedAt: row.started_at,
    messages,
  };
}

/** Every job, newest start first. */
export async function readDownloads(): Promise<DownloadRecord[]> {
  const rows = await select<DownloadRow>("SELECT * FROM downloads ORDER BY started_at DESC");
  return rows.map(downloadRecord);
}

export async function readDownload(id: number): Promise<DownloadRecord | null> {
  const [row] = await select<DownloadRow>("SELECT * FROM downloads WHERE id = ?", [id]);
  return row ? downloadRecord(row) : null;
}

/** A job's documents, newest date first, each with its messages, newest first. */
export async function readDocuments(id: number): Promise<DocumentRecord[]> {
  const documents = await select<DocumentRow>("SELECT * FROM documents WHERE download_id = ? ORDER BY date DESC", [id]);
  const messages = await select<MessageRow>("SELECT * FROM messages WHERE download_id = ? ORDER BY instant DESC", [id]);
  // Keyed by the documents that have messages, a few of a large job's; a message of no listed
  // document is never picked up.
  const byDocument = new Map<string, MessageRecord[]>();
  for (const { document_uuid, instant, severity, code } of messages) {
    const message = { instant, severity, code };
    const ofDocument = byDocument.get(document_uuid);
    if (ofDocument) ofDocument.push(message);
    else byDocument.set(document_uuid, [message]);
  }
  return documents.map((row) => documentRecord(row, byDocument.get(row.uuid) ?? []));
}

/** One job's records; the statements run one after another, and those done stay done. */
export async function deleteDownload(id: number): Promise<void> {
  await execute("DELETE FROM documents WHERE download_id = ?", [id]);
  await execute("DELETE FROM messages WHERE download_id = ?", [id]);
  await execute("DELETE FROM downloads WHERE id = ?", [id]);
}

export async function deleteAllDownloads(): Promise<void> {
  await execute("DELETE FROM documents");
  await execute("DELETE FROM messages");
  await execute("DELETE FROM downloads");
}
