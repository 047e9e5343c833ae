import i18next from "i18next";
import { toast } from "sonner";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installScriptedCore, type Call, type ScriptedCore } from "../test/scriptedCore";

const core: ScriptedCore = installScriptedCore();
const { startApp } = await import("./startApp");
const { useAbaninjaStore } = await import("../stores/abaninjaStore");
const { useDownloadFormStore } = await import("../stores/downloadFormStore");
const { useSwidocStore } = await import("../stores/swidocStore");

const muster = { uuid: "u-m", name: "Muster AG", initials: "MA", initials_color: null, logo: null, language: 1 };
const alpha = { uuid: "u-a", name: "Alpha GmbH", initials: "AG", initials_color: null, logo: null, language: 4 };

/** A core with no update, signed in to both, the documents folder under /home/me. */
function answers(overrides: Record<string, (call: Call) => unknown> = {}) {
  const base: Record<string, (call: Call) => unknown> = {
    "plugin:updater|check": () => null,
    abaninja_is_signed_in: () => true,
    abaninja_tenants: () => [muster, alpha],
    swidoc_silent_sign_in: () => true,
    "plugin:path|resolve_directory": () => "/home/me/Documents",
    "plugin:path|join": ({ args }) => (args.paths as string[]).join("/"),
  };
  const table = { ...base, ...overrides };
  return (call: Call) => {
    const answer = table[call.cmd];
    if (!answer) throw `unexpected command ${call.cmd}`;
    return answer(call);
  };
}

let statuses: string[];
const status = (key: string, values?: Record<string, unknown>) =>
  statuses.push(values ? `${key} ${JSON.stringify(values)}` : key);

beforeAll(async () => {
  await i18next.init({
    lng: "en",
    keySeparator: "/",
    resources: { en: { translation: { shared: { errors: { "network-issues": "Network is not available." } } } } },
  });
});

beforeEach(() => {
  core.calls = [];
  statuses = [];
  localStorage.clear();
  useAbaninjaStore.setState({ tenants: [], isSignedIn: false });
  useSwidocStore.setState({ isSignedIn: false });
  useDownloadFormStore.setState({ tenantId: null, tenant: null, destination: null });
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("start-up without an update", () => {
  it("restores both sign-ins, the tenants with the first chosen, and the default folder", async () => {
    core.script = answers();
    await startApp(status);
    expect(statuses).toEqual(["splash/check-update", "splash/restore-state"]);
    expect(core.calls).toEqual([
      { cmd: "plugin:updater|check", args: {} },
      { cmd: "abaninja_is_signed_in", args: {} },
      { cmd: "abaninja_tenants", args: { withLogos: "." } },
      { cmd: "swidoc_silent_sign_in", args: {} },
      { cmd: "plugin:path|resolve_directory", args: { directory: 6 } },
      { cmd: "plugin:path|join", args: { paths: ["/home/me/Documents", "Quillbay"] } },
    ]);
    expect(useAbaninjaStore.getState()).toMatchObject({ isSignedIn: true, tenants: [alpha, muster] });
    expect(useDownloadFormStore.getState()).toMatchObject({ tenantId: "u-a", tenant: alpha });
    expect(useDownloadFormStore.getState().destination).toBe("/home/me/Documents/Quillbay");
    expect(useSwidocStore.getState().isSignedIn).toBe(true);
  });

  it("loads no tenants when not signed in, and keeps a stored folder", async () => {
    core.script = answers({ abaninja_is_signed_in: () => false, swidoc_silent_sign_in: () => false });
    localStorage.setItem("destination", "/data/export");
    await startApp(status);
    expect(core.names()).toEqual(["plugin:updater|check", "abaninja_is_signed_in", "swidoc_silent_sign_in"]);
    expect(useAbaninjaStore.getState()).toMatchObject({ isSignedIn: false, tenants: [] });
    expect(useDownloadFormStore.getState()).toMatchObject({ tenantId: null, destination: "/data/export" });
  });
});

describe("a failing restore step", () => {
  const steps = ["abaninja_is_signed_in", "abaninja_tenants", "swidoc_silent_sign_in", "plugin:path|resolve_directory"];

  it.each(steps.map((step, index) => [step, steps.slice(index + 1)] as const))(
    "%s: one toast, and %j never run",
    async (step, skipped) => {
      const error = vi.spyOn(toast, "error");
      const failure = { code: "shared/network-issues" };
      core.script = answers({
        [step]: () => {
          throw failure;
        },
      });
      await expect(startApp(status)).resolves.toBeUndefined();
      expect(error.mock.calls).toEqual([["Network is not available."]]);
      expect(console.error).toHaveBeenCalledWith(failure);
      for (const name of skipped) expect(core.names()).not.toContain(name);
      expect(core.names().at(-1)).toBe(step);
    },
  );

  it("selects no tenant when the tenant list fails", async () => {
    core.script = answers({
      abaninja_tenants: () => {
        throw { code: "abaninja/get-tenants-failed" };
      },
    });
    await startApp(status);
    expect(useAbaninjaStore.getState().isSignedIn).toBe(true);
    expect(useDownloadFormStore.getState()).toMatchObject({ tenantId: null, tenant: null, destination: null });
  });
});

describe("the update phase", () => {
  const offer = { rid: 4, currentVersion: "2.0.23", version: "2.1.0", date: null, body: "" };

  function installing(events: unknown[]) {
    return () => {
      for (const event of events) window.__QUILLBAY__!.emit("updater_download", event);
      return null;
    };
  }

  it("shows the progress in whole percentages, then relaunches into the new version", async () => {
    const relaunched = vi.fn(() => new Promise(() => {}));
    core.script = answers({
      "plugin:updater|check": () => offer,
      "plugin:updater|download_and_install": installing([
        { rid: 4, event: "Started", data: { contentLength: 3 } },
        { rid: 4, event: "Progress", data: { chunkLength: 1 } },
        { rid: 9, event: "Progress", data: { chunkLength: 1 } },
        { rid: 4, event: "Progress", data: { chunkLength: 1 } },
        { rid: 4, event: "Progress", data: { chunkLength: 1 } },
        { rid: 4, event: "Finished" },
      ]),
      update_relaunch: relaunched,
    });
    void startApp(status);
    await vi.waitFor(() => expect(relaunched).toHaveBeenCalled());
    expect(statuses).toEqual([
      "splash/check-update",
      'splash/install-update {"progress":33}',
      'splash/install-update {"progress":66}',
      'splash/install-update {"progress":100}',
      "splash/relaunch",
    ]);
    expect(core.calls.slice(1)).toEqual([
      { cmd: "plugin:updater|download_and_install", args: { rid: 4 } },
      { cmd: "update_relaunch", args: { oldVersion: "2.0.23", newVersion: "2.1.0" } },
    ]);
  });

  it("counts bytes times 100 when the size is not reported", async () => {
    core.script = answers({
      "plugin:updater|check": () => offer,
      "plugin:updater|download_and_install": installing([
        { rid: 4, event: "Started", data: { contentLength: null } },
        { rid: 4, event: "Progress", data: { chunkLength: 2 } },
      ]),
      update_relaunch: () => new Promise(() => {}),
    });
    void startApp(status);
    await vi.waitFor(() => expect(statuses).toContain("splash/relaunch"));
    expect(statuses).toContain('splash/install-update {"progress":200}');
  });

  it.each([
    ["check", { "plugin:updater|check": () => Promise.reject("updater: the endpoint cannot be reached") }],
    [
      "install",
      {
        "plugin:updater|check": () => offer,
        "plugin:updater|download_and_install": () => Promise.reject("updater: the signature does not verify"),
      },
    ],
  ])("a failed %s is logged without a toast and start-up goes on", async (_, overrides) => {
    const error = vi.spyOn(toast, "error");
    core.script = answers(overrides);
    await startApp(status);
    expect(error).not.toHaveBeenCalled();
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining("updater:"));
    expect(core.names()).not.toContain("update_relaunch");
    expect(statuses.at(-1)).toBe("splash/restore-state");
    expect(useDownloadFormStore.getState().destination).toBe("/home/me/Documents/Quillbay");
  });
});
