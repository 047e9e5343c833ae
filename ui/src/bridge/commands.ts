// The commands the page sends: the core's own and the plugin commands it uses,
// each with its argument keys and its answer. A name or key outside this map
// does not compile. The same for the events the core sends.
import type { DocumentKind, Language, ProcessState, Severity, SwidocMode } from "./enums";

/** One tenant as the core lists it. */
export interface TenantInfo {
  uuid: string;
  name: string;
  initials: string | null;
  initials_color: string | null;
  logo: string | null;
  language: Language | null;
}

/** What the updater offers; `rid` names the offer for the install. */
export interface UpdateOffer {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string;
}

/** The updater's progress events, as the shell sends them under `UPDATER_EVENT`. */
export type UpdaterProgress =
  | { rid: number; event: "Started"; data: { contentLength: number | null } }
  | { rid: number; event: "Progress"; data: { chunkLength: number } }
  | { rid: number; event: "Finished" };

/** The settings of a download job, as `download_start` takes them. */
export interface DownloadConfig {
  tenantName: string;
  tenantId: string;
  /** Year-month-day. */
  rangeFrom: string;
  rangeTo: string;
  destination: string;
  swidoc: SwidocMode;
  language: Language;
}

/** A job's counters, as its events carry them. */
export interface DownloadCounts {
  total: number;
  pending: number;
  running: number;
  failed: number;
  done: number;
  warnings: number;
  errors: number;
}

/** `download_status`: one document changed its state. */
export interface DocumentStatusPayload {
  status: DownloadCounts;
  downloadId: number;
  documentUuid: string;
  state: ProcessState;
}

/** `download_message`: a document got a message. */
export interface DownloadMessagePayload {
  downloadId: number;
  documentUuid: string;
  severity: Severity;
  code: string;
}

/** `download_done`: a job ended; `code` names a failure of the job itself. */
export interface DownloadDonePayload {
  status: DownloadCounts;
  downloadId: number;
  state: ProcessState;
  code: string | null;
}

/** A job as the history reads it from its `downloads` row; times are RFC 3339 texts. */
export interface DownloadRecord {
  id: number;
  startedAt: string;
  endedAt: string | null;
  tenantId: string;
  tenantName: string;
  state: ProcessState;
  rangeFrom: string;
  rangeTo: string;
  destination: string;
  swidoc: SwidocMode;
  language: Language;
}

/** One message of a document, newest first in its list. */
export interface MessageRecord {
  instant: string;
  severity: Severity;
  code: string;
}

/** A document as the history reads it from its `documents` row, with its messages. */
export interface DocumentRecord {
  downloadId: number;
  uuid: string;
  kind: DocumentKind;
  date: string;
  remoteId: string;
  fileName: string;
  number: string;
  state: ProcessState;
  startedAt: string | null;
  messages: MessageRecord[];
}

export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

type NoArgs = Record<never, never>;
type Sql = { db: string; query: string; values: unknown[] };

/** A select's rows as the core sends them: the column names once, then each row's values in that order. */
export interface SqlRows {
  columns: string[];
  rows: unknown[][];
}

export interface Commands {
  abaninja_sign_in: { args: { username: string; password: string }; result: "done" | "otp" };
  abaninja_otp: { args: { otp: string }; result: null };
  abaninja_is_signed_in: { args: NoArgs; result: boolean };
  abaninja_tenants: { args: { withLogos: string | null }; result: TenantInfo[] };
  swidoc_sign_in: { args: { token: string }; result: null };
  swidoc_silent_sign_in: { args: NoArgs; result: boolean };
  swidoc_sign_out: { args: NoArgs; result: null };
  download_start: { args: { config: DownloadConfig }; result: number };
  download_retry: { args: { downloadId: number }; result: null };
  download_cancel: { args: NoArgs; result: null };
  download_path: { args: { document: DocumentRecord; config: DownloadRecord }; result: string };
  update_relaunch: { args: { oldVersion: string; newVersion: string }; result: null };

  "plugin:updater|check": { args: NoArgs; result: UpdateOffer | null };
  "plugin:updater|download_and_install": { args: { rid: number }; result: null };
  "plugin:dialog|open": { args: { options: { multiple: false; directory: true } }; result: string | null };
  "plugin:dialog|confirm": {
    args: { message: string; title: string; kind: "info" | "warning" | "error" };
    result: boolean;
  };
  "plugin:notification|notify": { args: { options: { title: string; body: string } }; result: null };
  "plugin:opener|open_path": { args: { path: string }; result: null };
  "plugin:opener|open_url": { args: { url: string }; result: null };
  "plugin:opener|reveal_item_in_dir": { args: { paths: string[] }; result: null };
  "plugin:path|resolve_directory": { args: { directory: number; path?: string }; result: string };
  "plugin:path|join": { args: { paths: string[] }; result: string };
  "plugin:sql|select": { args: Sql; result: SqlRows };
  "plugin:sql|execute": { args: Sql; result: QueryResult };
}

export type CommandName = keyof Commands;
export type ArgsOf<C extends CommandName> = Commands[C]["args"];
export type ResultOf<C extends CommandName> = Commands[C]["result"];

export const DOWNLOAD_STATUS_EVENT = "download_status";
export const DOWNLOAD_MESSAGE_EVENT = "download_message";
export const DOWNLOAD_DONE_EVENT = "download_done";
export const UPDATER_EVENT = "updater_download";

/** The events the core and the shell send the page, each with its payload. */
export interface Events {
  [DOWNLOAD_STATUS_EVENT]: DocumentStatusPayload;
  [DOWNLOAD_MESSAGE_EVENT]: DownloadMessagePayload;
  [DOWNLOAD_DONE_EVENT]: DownloadDonePayload;
  [UPDATER_EVENT]: UpdaterProgress;
}

export type EventName = keyof Events;

/** Commands without arguments may be sent without an argument object. */
export type ArgList<C extends CommandName> = [keyof ArgsOf<C>] extends [never] ? [args?: ArgsOf<C>] : [args: ArgsOf<C>];
