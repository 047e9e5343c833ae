// The history tables of a real database that the core's migrations made:
// rows are written here with sqlite3, as the download engine would write
// them, and the page reads and deletes them through the host's SQL plugin.
import { execFileSync } from "node:child_process";

export interface DownloadRow {
  id: number;
  started_at: string;
  ended_at?: string | null;
  state: number;
  tenant_id?: string;
  tenant_name: string;
  range_from: string;
  range_to: string;
  destination?: string;
  language?: number;
  swidoc?: number;
}

export interface DocumentRow {
  uuid: string;
  download_id: number;
  kind?: number;
  date: string;
  remote_id?: string;
  file_name: string;
  number?: string;
  started_at?: string | null;
  ended_at?: string | null;
  state: number;
}

export interface MessageRow {
  download_id: number;
  document_uuid: string;
  instant: string;
  severity: number;
  code: string;
}

function literal(value: unknown): string {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "number") return String(value);
  return `'${String(value).replaceAll("'", "''")}'`;
}

function insert(table: string, rows: Record<string, unknown>[]): string {
  return rows
    .map((row) => {
      const columns = Object.keys(row);
      return `INSERT INTO ${table} (${columns.join(", ")}) VALUES (${columns.map((c) => literal(row[c])).join(", ")});`;
    })
    .join("\n");
}

export class HistoryTables {
  constructor(readonly path: string) {}

  /** Runs SQL on the database file directly, past the page's permissions; answers sqlite3's output. */
  run(sql: string): string {
    return execFileSync("sqlite3", ["-bail", this.path], {
      input: `PRAGMA busy_timeout = 5000;\n${sql}`,
      encoding: "utf8",
    });
  }

  clear(): void {
    this.run("DELETE FROM documents; DELETE FROM messages; DELETE FROM downloads;");
  }

  add({
    downloads = [],
    documents = [],
    messages = [],
  }: {
    downloads?: DownloadRow[];
    documents?: DocumentRow[];
    messages?: MessageRow[];
  }): void {
    const jobs = downloads.map((row) => ({
      tenant_id: "7c1f3d7e-0000-4000-8000-000000000001",
      destination: "/home/user/Documents/Quillbay",
      language: 1,
      swidoc: 0,
      ended_at: null,
      ...row,
    }));
    const docs = documents.map((row, index) => ({
      kind: 1,
      remote_id: `r-${index}`,
      number: `N-${index}`,
      started_at: null,
      ended_at: null,
      ...row,
    }));
    this.run(
      [
        "BEGIN;",
        insert("downloads", jobs),
        insert("documents", docs),
        insert("messages", messages as unknown as Record<string, unknown>[]),
        "COMMIT;",
      ].join("\n"),
    );
  }

  count(table: "downloads" | "documents" | "messages"): number {
    return Number(this.run(`SELECT count(*) FROM ${table};`).trim().split("\n").at(-1));
  }
}
