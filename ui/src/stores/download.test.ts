import i18next from "i18next";
import { toast } from "sonner";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import en from "../../public/locales/en/translation.json";
import type { DocumentStatusPayload, DownloadDonePayload, TenantInfo } from "../bridge";
import { installScriptedCore, type ScriptedCore } from "../test/scriptedCore";
import type { RangePreset } from "./downloadFormStore";

const core: ScriptedCore = installScriptedCore();
const form = await import("./downloadFormStore");
const store = await import("./downloadStore");
const events = await import("./downloadEvents");
const { useAbaninjaStore } = await import("./abaninjaStore");
const { localDate } = await import("../lib/dateText");

const muster: TenantInfo = {
  uuid: "u-m",
  name: "Muster AG",
  initials: null,
  initials_color: null,
  logo: null,
  language: 1,
};
const counts = { total: 5, pending: 0, running: 0, failed: 2, done: 3, warnings: 1, errors: 2 };
const done = (downloadId: number, code: string | null = null): DownloadDonePayload => ({
  status: counts,
  downloadId,
  state: 3,
  code,
});
const status = (total: number, finished: number): DocumentStatusPayload => ({
  status: { ...counts, total, done: finished, failed: 0 },
  downloadId: 9,
  documentUuid: "d",
  state: 2,
});

beforeAll(async () => {
  await i18next.init({ lng: "en", keySeparator: "/", resources: { en: { translation: en } } });
});

beforeEach(() => {
  core.calls = [];
  core.script = () => null;
  useAbaninjaStore.setState({ tenants: [muster], isSignedIn: true });
  form.useDownloadFormStore.setState({
    tenantId: muster.uuid,
    tenant: muster,
    destination: "/home/me/Quillbay",
    rangeFrom: localDate(2025, 1, 1)!,
    rangeTo: localDate(2025, 12, 31)!,
    range: "custom",
    swidoc: 10,
  });
  store.useDownloadStore.setState({ downloadId: null, progress: 0, invalidate: 0 });
});

afterEach(() => vi.useRealTimers());

describe("the range presets", () => {
  it.each<[RangePreset, Date, number[], number[]]>([
    ["year-0", new Date(2026, 5, 15, 14, 30), [2026, 0, 1], [2026, 11, 31]],
    ["year-1", new Date(2026, 0, 1, 0, 0), [2025, 0, 1], [2025, 11, 31]],
    ["year-1", new Date(2026, 11, 31, 23, 59), [2025, 0, 1], [2025, 11, 31]],
    ["year-3", new Date(2026, 5, 15), [2023, 0, 1], [2023, 11, 31]],
  ])("%s on %s runs from %j to %j at local midnight", (name, now, from, to) => {
    const range = form.presetRange(name, now);
    expect(range.range).toBe(name);
    expect(range.rangeFrom).toEqual(new Date(from[0], from[1], from[2]));
    expect(range.rangeTo).toEqual(new Date(to[0], to[1], to[2]));
  });

  it("turns custom as soon as a date is set", () => {
    form.setRangePreset("year-0");
    form.setRangeTo(localDate(2026, 3, 1)!);
    expect(form.useDownloadFormStore.getState().range).toBe("custom");
    form.setRangePreset("year-1");
    form.setRangeFrom(localDate(2025, 2, 1)!);
    expect(form.useDownloadFormStore.getState().range).toBe("custom");
  });
});

describe("startDownload", () => {
  it("sends the form's settings and runs the job it answers", async () => {
    core.script = () => 7;
    await store.startDownload();
    expect(core.calls).toEqual([
      {
        cmd: "download_start",
        args: {
          config: {
            tenantName: "Muster AG",
            tenantId: "u-m",
            rangeFrom: "2025-01-01",
            rangeTo: "2025-12-31",
            destination: "/home/me/Quillbay",
            swidoc: 10,
            language: 1,
          },
        },
      },
    ]);
    expect(store.useDownloadStore.getState().downloadId).toBe(7);
  });

  it("sends a backwards range the right way round and keeps the form as it is", async () => {
    form.useDownloadFormStore.setState({ rangeFrom: localDate(2025, 12, 31)!, rangeTo: localDate(2025, 1, 1)! });
    core.script = () => 1;
    await store.startDownload();
    expect(core.calls[0].args.config).toMatchObject({ rangeFrom: "2025-01-01", rangeTo: "2025-12-31" });
    expect(form.useDownloadFormStore.getState().rangeFrom).toEqual(localDate(2025, 12, 31));
  });

  it("sends a year below 1000 with four digits", async () => {
    form.useDownloadFormStore.setState({ rangeFrom: localDate(205, 2, 1)! });
    core.script = () => 1;
    await store.startDownload();
    expect(core.calls[0].args.config).toMatchObject({ rangeFrom: "0205-02-01" });
  });

  it("writes English for a tenant without a language", async () => {
    const tenant = { ...muster, language: null };
    form.useDownloadFormStore.setState({ tenant });
    core.script = () => 1;
    await store.startDownload();
    expect(core.calls[0].args.config).toMatchObject({ language: 4 });
  });

  it.each([
    ["folder", { destination: null }],
    ["tenant", { tenant: null, tenantId: null }],
  ])("does nothing without a %s", async (_, missing) => {
    form.useDownloadFormStore.setState(missing);
    await store.startDownload();
    expect(core.calls).toEqual([]);
  });

  it("leaves nothing running when it fails", async () => {
    core.script = () => {
      throw { code: "abaninja/login-required" };
    };
    await expect(store.startDownload()).rejects.toEqual({ code: "abaninja/login-required" });
    expect(store.useDownloadStore.getState().downloadId).toBeNull();
  });

  it("does not count a job as running whose end arrived before the answer", async () => {
    let answer: (id: number) => void = () => {};
    core.script = ({ cmd }) => (cmd === "download_start" ? new Promise((resolve) => (answer = resolve)) : null);
    const started = store.startDownload();
    await vi.waitFor(() => expect(core.calls).toHaveLength(1));
    events.onDownloadDone(done(12));
    answer(12);
    await started;
    expect(store.useDownloadStore.getState().downloadId).toBeNull();
  });
});

describe("retryDownload", () => {
  it("runs the job at once and starts its progress from 0", async () => {
    store.useDownloadStore.setState({ progress: 40 });
    let answer: () => void = () => {};
    core.script = () => new Promise<void>((resolve) => (answer = resolve));
    const retried = store.retryDownload(3);
    expect(store.useDownloadStore.getState().downloadId).toBe(3);
    answer();
    await retried;
    expect(store.useDownloadStore.getState()).toMatchObject({ downloadId: 3, progress: 0 });
    expect(core.calls).toEqual([{ cmd: "download_retry", args: { downloadId: 3 } }]);
  });

  it("runs nothing when the core refuses", async () => {
    core.script = () => {
      throw { code: "download/sqlite-failed" };
    };
    await expect(store.retryDownload(3)).rejects.toEqual({ code: "download/sqlite-failed" });
    expect(store.useDownloadStore.getState().downloadId).toBeNull();
  });
});

describe("cancelDownload", () => {
  it("clears the job it cancelled", async () => {
    store.useDownloadStore.setState({ downloadId: 4 });
    await store.cancelDownload();
    expect(core.names()).toEqual(["download_cancel"]);
    expect(store.useDownloadStore.getState().downloadId).toBeNull();
  });

  it("keeps a job started while it waited", async () => {
    store.useDownloadStore.setState({ downloadId: 4 });
    let answer: () => void = () => {};
    core.script = ({ cmd }) => (cmd === "download_cancel" ? new Promise<void>((resolve) => (answer = resolve)) : null);
    const cancelled = store.cancelDownload();
    await vi.waitFor(() => expect(core.calls).toHaveLength(1));
    events.onDownloadDone(done(4));
    store.useDownloadStore.setState({ downloadId: 5 });
    answer();
    await cancelled;
    expect(store.useDownloadStore.getState().downloadId).toBe(5);
  });
});

describe("the progress of download_status", () => {
  it.each([
    [4, 1, 25],
    [3, 1, 33],
    [8, 1, 13],
    [0, 0, 0],
  ])("with total %i and %i done is %i, whatever the job", (total, finished, percent) => {
    events.onDownloadStatus(status(total, finished));
    expect(store.useDownloadStore.getState().progress).toBe(percent);
  });

  it("moves the refresh stamp only when more than a second has passed since its last move", () => {
    vi.useFakeTimers({ now: 10_000 });
    store.useDownloadStore.setState({ invalidate: 10_000 });
    const stamps: number[] = [];
    for (const wait of [0, 400, 600, 1, 999, 1, 1, 5000]) {
      vi.advanceTimersByTime(wait);
      events.onDownloadStatus(status(10, 1));
      stamps.push(store.useDownloadStore.getState().invalidate);
    }
    expect(stamps).toEqual([10_000, 10_000, 10_000, 11_001, 11_001, 11_001, 12_002, 17_002]);
  });
});

describe("the end of a download", () => {
  it.each([
    [{ warnings: 0, errors: 0 }, "success", "3 of 5 documents were successfully downloaded"],
    [{ warnings: 2, errors: 0 }, "warning", "3 of 5 documents were successfully downloaded (2 warnings)"],
    [{ warnings: 1, errors: 2 }, "error", "3 of 5 documents were successfully downloaded (1 warnings, 2 errors)"],
  ] as const)("with %j shows a %s toast and the notification", (extra, kind, text) => {
    const shown = vi.spyOn(toast, kind);
    store.useDownloadStore.setState({ downloadId: 9, progress: 60 });
    events.onDownloadDone({ ...done(9), status: { ...counts, ...extra } });
    expect(store.useDownloadStore.getState()).toMatchObject({ downloadId: null, progress: 0 });
    expect(shown).toHaveBeenCalledWith(text, expect.objectContaining({ action: expect.anything() }));
    expect(core.calls).toEqual([
      { cmd: "plugin:notification|notify", args: { options: { title: "Quillbay", body: text } } },
    ]);
  });

  it("shows a failure of the job first, then its summary", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const failed = vi.spyOn(toast, "error");
    const succeeded = vi.spyOn(toast, "success");
    events.onDownloadDone({
      status: { ...counts, total: 0, done: 0, failed: 0, warnings: 0, errors: 0 },
      downloadId: 2,
      state: 3,
      code: "abaninja/get-invoices-failed",
    });
    expect(failed).toHaveBeenCalledWith("Could not fetch invoices from AbaNinja.");
    expect(succeeded).toHaveBeenCalledWith("0 of 0 documents were successfully downloaded", expect.anything());
  });

  it("keeps the toast when the notification cannot be shown", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const shown = vi.spyOn(toast, "error");
    core.script = () => {
      throw "notification.notify is not offered";
    };
    events.onDownloadDone(done(9));
    expect(shown).toHaveBeenCalled();
    await vi.waitFor(() => expect(logged).toHaveBeenCalledWith("notification.notify is not offered"));
  });
});
