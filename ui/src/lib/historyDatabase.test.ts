import { beforeEach, describe, expect, it } from "vitest";
import { installScriptedCore, sqlRows, type Call, type ScriptedCore } from "../test/scriptedCore";

const core: ScriptedCore = installScriptedCore();
const db = await import("./historyDatabase");
const { loadHistoryDetails } = await import("./historyDetails");

const statements = () => core.calls.map(({ cmd, args }) => [cmd.replace("plugin:sql|", ""), args.query, args.values]);

const downloadRow = {
  id: 3,
  started_at: "2025-03-04T09:15:27.5+00:00",
  ended_at: null,
  state: 1,
  tenant_id: "u-m",
  tenant_name: "Muster AG",
  range_from: "2025-01-01",
  range_to: "2025-12-31",
  destination: "/data",
  language: 1,
  swidoc: 0,
};

const documentRow = (uuid: string, state = 2) => ({
  uuid,
  download_id: 3,
  kind: 1,
  date: "2025-01-31",
  remote_id: `r-${uuid}`,
  file_name: `${uuid}.pdf`,
  number: "7",
  receiver: null,
  amount: 12.5,
  currency: "CHF",
  started_at: null,
  ended_at: null,
  state,
});

const messageRow = (uuid: string, instant: string) => ({
  id: 1,
  download_id: 3,
  document_uuid: uuid,
  instant,
  severity: 2,
  code: "download/fetch-failed",
  data: null,
});

function tables(rows: { downloads?: unknown[]; documents?: unknown[]; messages?: unknown[] }) {
  return ({ cmd, args }: Call) => {
    if (cmd === "plugin:sql|execute") return { rowsAffected: 1, lastInsertId: 0 };
    const table = /FROM (\w+)/.exec(args.query as string)![1] as keyof typeof rows;
    return sqlRows((rows[table] ?? []) as Record<string, unknown>[]);
  };
}

beforeEach(() => {
  core.calls = [];
});

describe("the history's reads", () => {
  it("read every job, newest first, as records", async () => {
    core.script = tables({ downloads: [downloadRow] });
    await expect(db.readDownloads()).resolves.toEqual([
      {
        id: 3,
        startedAt: "2025-03-04T09:15:27.5+00:00",
        endedAt: null,
        tenantId: "u-m",
        tenantName: "Muster AG",
        state: 1,
        rangeFrom: "2025-01-01",
        rangeTo: "2025-12-31",
        destination: "/data",
        swidoc: 0,
        language: 1,
      },
    ]);
    expect(statements()).toEqual([["select", "SELECT * FROM downloads ORDER BY started_at DESC", []]]);
  });

  it("read a job's documents, then the job, and each document gets its own messages in order", async () => {
    core.script = tables({
      downloads: [downloadRow],
      documents: [documentRow("b", 3), documentRow("a")],
      messages: [
        messageRow("a", "2025-03-04T10:00:00+00:00"),
        messageRow("x", "2025-03-04T09:30:00+00:00"),
        messageRow("a", "2025-03-04T09:00:00+00:00"),
      ],
    });
    const details = await loadHistoryDetails(3);
    expect(statements()).toEqual([
      ["select", "SELECT * FROM documents WHERE download_id = ? ORDER BY date DESC", [3]],
      ["select", "SELECT * FROM messages WHERE download_id = ? ORDER BY instant DESC", [3]],
      ["select", "SELECT * FROM downloads WHERE id = ?", [3]],
    ]);
    expect(details.canRetry).toBe(true);
    expect(details.download?.id).toBe(3);
    expect(details.documents.map((doc) => [doc.uuid, doc.messages.map((m) => m.instant)])).toEqual([
      ["b", []],
      ["a", ["2025-03-04T10:00:00+00:00", "2025-03-04T09:00:00+00:00"]],
    ]);
    expect(details.documents[1]).toEqual({
      downloadId: 3,
      uuid: "a",
      kind: 1,
      date: "2025-01-31",
      remoteId: "r-a",
      fileName: "a.pdf",
      number: "7",
      state: 2,
      startedAt: null,
      messages: [
        { instant: "2025-03-04T10:00:00+00:00", severity: 2, code: "download/fetch-failed" },
        { instant: "2025-03-04T09:00:00+00:00", severity: 2, code: "download/fetch-failed" },
      ],
    });
  });

  it("find no job for an id without a row", async () => {
    core.script = tables({});
    await expect(loadHistoryDetails(8)).resolves.toEqual({ documents: [], download: null, canRetry: false });
  });
});

describe("the history's deletes", () => {
  it("delete one job's rows in three statements", async () => {
    core.script = tables({});
    await db.deleteDownload(3);
    expect(statements()).toEqual([
      ["execute", "DELETE FROM documents WHERE download_id = ?", [3]],
      ["execute", "DELETE FROM messages WHERE download_id = ?", [3]],
      ["execute", "DELETE FROM downloads WHERE id = ?", [3]],
    ]);
  });

  it("delete everything, stopping at the first failing statement", async () => {
    core.script = ({ args }) => {
      if ((args.query as string).includes("messages")) throw "database is locked";
      return { rowsAffected: 0, lastInsertId: 0 };
    };
    await expect(db.deleteAllDownloads()).rejects.toBe("database is locked");
    expect(statements()).toEqual([
      ["execute", "DELETE FROM documents", []],
      ["execute", "DELETE FROM messages", []],
    ]);
  });
});
