import { describe, expect, it } from "vitest";
import type { DocumentRecord, MessageRecord, ProcessState, Severity } from "../bridge";
import { canRetry, isStale, summarize } from "./historySummary";

const message = (instant: string, severity: Severity = 2): MessageRecord => ({
  instant,
  severity,
  code: "download/fetch-failed",
});

function document(state: ProcessState, startedAt: string | null, messages: MessageRecord[] = []): DocumentRecord {
  return {
    downloadId: 1,
    uuid: crypto.randomUUID(),
    kind: 1,
    date: "2025-01-31",
    remoteId: "r",
    fileName: "a.pdf",
    number: "1",
    state,
    startedAt,
    messages,
  };
}

const started = "2025-03-04T09:15:27.123456700+00:00";

describe("a message of a document started at 09:15:27.123", () => {
  it.each([
    ["earlier", "2025-03-04T09:00:00+00:00", true, false],
    ["one millisecond earlier", "2025-03-04T09:15:27.122+00:00", true, false],
    ["at the start, cut to milliseconds", "2025-03-04T09:15:27.123+00:00", false, false],
    ["at the start, other digits beyond the milliseconds", "2025-03-04T09:15:27.123999+00:00", false, false],
    ["one millisecond later", "2025-03-04T09:15:27.124+00:00", false, true],
    ["later, written with another offset", "2025-03-04T10:16:00+01:00", false, true],
  ])("%s is stale: %s, counted: %s", (_, instant, stale, counted) => {
    const doc = document(2, started, [message(instant, 1)]);
    expect(isStale(doc.messages[0], doc)).toBe(stale);
    expect(summarize([doc]).warnings).toBe(counted ? 1 : 0);
  });

  it("of a document never started is neither stale nor left uncounted", () => {
    const doc = document(0, null, [message("2020-01-01T00:00:00+00:00", 2)]);
    expect(isStale(doc.messages[0], doc)).toBe(false);
    expect(summarize([doc]).errors).toBe(1);
  });
});

describe("the summary", () => {
  it("counts documents by state, leaving failed and cancelled ones out, and messages by severity", () => {
    const later = "2025-03-04T10:00:00+00:00";
    const documents = [
      document(1, started, [message(later, 1)]),
      ...Array.from({ length: 5 }, () => document(2, started)),
      document(2, started, [message(later, 1), message(later, 0), message("2025-03-04T08:00:00+00:00", 2)]),
      document(3, started),
      document(4, null),
    ];
    expect(summarize(documents)).toEqual({ pending: 0, running: 1, done: 6, warnings: 2, errors: 0 });
  });
});

describe("canRetry", () => {
  it.each<[ProcessState[], boolean]>([
    [[], false],
    [[2, 2, 2], false],
    [[2, 0], true],
    [[2, 1], true],
    [[3], true],
    [[2, 4], true],
  ])("with documents in the states %j is %s", (states, expected) => {
    expect(canRetry(states.map((state) => document(state, null)))).toBe(expected);
  });
});
