// Checked by the compiler only (`tsc -b`, part of the build): each marked line
// must fail to compile, or the build fails on the unused expectation.
import type { DocumentRecord, DownloadConfig, DownloadRecord, MessageRecord, TenantInfo } from "./commands";
import { invoke, listen, ProcessState, type Severity } from "./index";

export function wrongCallsDoNotCompile(): void {
  // @ts-expect-error: no such command
  void invoke("abaninja_login", { username: "a", password: "b" });
  // @ts-expect-error: the key is `username`
  void invoke("abaninja_sign_in", { email: "a", password: "b" });
  // @ts-expect-error: an extra key
  void invoke("abaninja_otp", { otp: "123456", code: "123456" });
  // @ts-expect-error: the required argument is missing
  void invoke("abaninja_otp");
  // @ts-expect-error: the check answers a boolean
  const answer: Promise<string> = invoke("abaninja_is_signed_in");
  void answer;
}

export function wrongListenersDoNotCompile(): void {
  // @ts-expect-error: no such event
  void listen("download_finished", () => {});
  // @ts-expect-error: download_done carries a job's end, not a document's state
  void listen("download_done", (payload: { documentUuid: string }) => void payload);
  // @ts-expect-error: a payload's state is a ProcessState, no text
  void listen("download_status", ({ state }) => state.toUpperCase());
  // @ts-expect-error: the updater's events carry no download id
  void listen("updater_download", ({ downloadId }) => void downloadId);
}

export function bareNumbersDoNotFitAnEnumeration(stored: number, record: DownloadRecord): void {
  // @ts-expect-error: 7 is no ProcessState
  const state: ProcessState = 7;
  // @ts-expect-error: any number read elsewhere is not yet a ProcessState
  record.state = stored;
  // @ts-expect-error: 7 years is no archive duration
  const config: Pick<DownloadConfig, "swidoc"> = { swidoc: 7 };
  // @ts-expect-error: 0 is no Language
  const tenant: Pick<TenantInfo, "language"> = { language: 0 };
  // @ts-expect-error: 6 is no DocumentKind
  const kind: DocumentRecord["kind"] = 6;
  // @ts-expect-error: 3 is no Severity
  const message: Pick<MessageRecord, "severity"> = { severity: 3 };
  // The core's own numbers do fit.
  const known: [ProcessState, Severity] = [ProcessState.Failed, 2];
  void [state, config, tenant, kind, message, known];
}
