import { ProcessState, Severity, type DocumentRecord, type MessageRecord } from "../bridge";
import { instantMillis } from "./relativeDate";

/** A job can run again while one of its documents is not done. */
export function canRetry(documents: DocumentRecord[]): boolean {
  return documents.some((document) => document.state !== ProcessState.Done);
}

/** A message from an earlier run of the job: it lies before its document's latest start. */
export function isStale(message: MessageRecord, document: DocumentRecord): boolean {
  if (document.startedAt === null) return false;
  const started = instantMillis(document.startedAt);
  const instant = instantMillis(message.instant);
  return started !== null && instant !== null && instant < started;
}

/** Counted unless it lies before or at its document's latest start, `started` (none: always counted). */
function counts(message: MessageRecord, started: number | null): boolean {
  if (started === null) return true;
  const instant = instantMillis(message.instant);
  return instant === null || instant > started;
}

export interface JobSummary {
  pending: number;
  running: number;
  done: number;
  warnings: number;
  errors: number;
}

/** The documents by state, and the messages of their latest runs by severity. */
export function summarize(documents: DocumentRecord[]): JobSummary {
  const summary: JobSummary = { pending: 0, running: 0, done: 0, warnings: 0, errors: 0 };
  for (const document of documents) {
    if (document.state === ProcessState.Pending) summary.pending++;
    else if (document.state === ProcessState.Running) summary.running++;
    else if (document.state === ProcessState.Done) summary.done++;
    if (document.messages.length === 0) continue;
    // The start is read once for all of its document's messages.
    const started = document.startedAt === null ? null : instantMillis(document.startedAt);
    for (const message of document.messages) {
      if (!counts(message, started)) continue;
      if (message.severity === Severity.Warning) summary.warnings++;
      else if (message.severity === Severity.Error) summary.errors++;
    }
  }
  return summary;
}
