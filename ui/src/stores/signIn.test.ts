import { beforeEach, describe, expect, it } from "vitest";
import { installScriptedCore, type ScriptedCore } from "../test/scriptedCore";

const core: ScriptedCore = installScriptedCore();
const abaninja = await import("./abaninjaStore");
const swidoc = await import("./swidocStore");
const form = await import("./downloadFormStore");
const { finishAbaninjaSignIn } = await import("../routes/finishAbaninjaSignIn");
const { SwidocMode } = await import("../bridge");

const tenant = (uuid: string, name: string) => ({
  uuid,
  name,
  initials: null,
  initials_color: null,
  logo: null,
  language: null,
});

const refuse = (code: string) => () => {
  throw { code };
};

beforeEach(() => {
  core.calls = [];
  localStorage.clear();
  abaninja.useAbaninjaStore.setState({ tenants: [], isSignedIn: false });
  swidoc.useSwidocStore.setState({ isSignedIn: false });
  form.useDownloadFormStore.setState({ tenantId: null, tenant: null, destination: null, swidoc: SwidocMode.Off });
});

describe("abaninjaSignIn", () => {
  it.each([
    ["done", false, true],
    ["otp", true, false],
  ] as const)("answering %s turns a signed-in flag of %s into %s", async (result, before, after) => {
    abaninja.useAbaninjaStore.setState({ isSignedIn: before });
    core.script = () => result;
    await expect(abaninja.abaninjaSignIn("a@b.ch", " pw ")).resolves.toBe(result);
    expect(core.calls).toEqual([{ cmd: "abaninja_sign_in", args: { username: "a@b.ch", password: " pw " } }]);
    expect(abaninja.useAbaninjaStore.getState().isSignedIn).toBe(after);
  });

  it("leaves the flag as it was when it fails", async () => {
    abaninja.useAbaninjaStore.setState({ isSignedIn: true });
    core.script = refuse("abaninja/login-invalid");
    await expect(abaninja.abaninjaSignIn("a@b.ch", "x")).rejects.toEqual({ code: "abaninja/login-invalid" });
    expect(abaninja.useAbaninjaStore.getState().isSignedIn).toBe(true);
  });
});

describe("abaninjaOtp", () => {
  it("sends a short code unchanged and signs in", async () => {
    core.script = () => null;
    await abaninja.abaninjaOtp("12a4");
    expect(core.calls).toEqual([{ cmd: "abaninja_otp", args: { otp: "12a4" } }]);
    expect(abaninja.useAbaninjaStore.getState().isSignedIn).toBe(true);
  });

  it("stays signed out when the code is refused", async () => {
    core.script = refuse("abaninja/otp-invalid");
    await expect(abaninja.abaninjaOtp("000000")).rejects.toEqual({ code: "abaninja/otp-invalid" });
    expect(abaninja.useAbaninjaStore.getState().isSignedIn).toBe(false);
  });
});

describe("the tenant list", () => {
  it("is sorted by UTF-16 code units, not by language", async () => {
    core.script = () => ["zeta", "Émile", "alpha", "Zulu", "beta"].map((name) => tenant(name, name));
    await abaninja.loadTenants();
    expect(abaninja.useAbaninjaStore.getState().tenants.map((t) => t.name)).toEqual([
      "Zulu",
      "alpha",
      "beta",
      "zeta",
      "Émile",
    ]);
  });

  it("chooses the first tenant once a sign-in is complete and answers the target unchanged", async () => {
    core.script = () => [tenant("u2", "B"), tenant("u1", "A")];
    form.useDownloadFormStore.setState({ tenantId: "u2", tenant: tenant("u2", "B") });
    await expect(finishAbaninjaSignIn("/history/")).resolves.toBe("/history/");
    expect(form.useDownloadFormStore.getState()).toMatchObject({ tenantId: "u1", tenant: tenant("u1", "A") });
  });

  it("keeps its earlier content and the form's tenant when loading fails", async () => {
    abaninja.useAbaninjaStore.setState({ tenants: [tenant("u1", "A")] });
    core.script = refuse("abaninja/get-tenants-failed");
    await expect(finishAbaninjaSignIn("/")).rejects.toEqual({ code: "abaninja/get-tenants-failed" });
    expect(abaninja.useAbaninjaStore.getState().tenants).toEqual([tenant("u1", "A")]);
    expect(form.useDownloadFormStore.getState().tenantId).toBeNull();
  });

  it("selects nothing for an unknown uuid or an empty list", () => {
    form.selectDefaultTenant();
    abaninja.useAbaninjaStore.setState({ tenants: [tenant("u1", "A")] });
    form.selectTenant("u9");
    expect(form.useDownloadFormStore.getState()).toMatchObject({ tenantId: null, tenant: null });
  });
});

describe("the Swidoc sign-in", () => {
  it.each([true, false])("follows the core's silent sign-in (%s)", async (answer) => {
    core.script = () => answer;
    await swidoc.swidocSilentSignIn();
    expect(swidoc.useSwidocStore.getState().isSignedIn).toBe(answer);
  });

  it("signs in with a token and out again", async () => {
    core.script = () => null;
    await swidoc.swidocSignIn("tok");
    expect(swidoc.useSwidocStore.getState().isSignedIn).toBe(true);
    await swidoc.swidocSignOut();
    expect(swidoc.useSwidocStore.getState().isSignedIn).toBe(false);
    expect(core.calls).toEqual([
      { cmd: "swidoc_sign_in", args: { token: "tok" } },
      { cmd: "swidoc_sign_out", args: {} },
    ]);
  });

  it("keeps the flag when the token is refused", async () => {
    core.script = refuse("swidoc/token-invalid");
    await expect(swidoc.swidocSignIn("bad")).rejects.toEqual({ code: "swidoc/token-invalid" });
    expect(swidoc.useSwidocStore.getState().isSignedIn).toBe(false);
  });

  it.each([
    [true, SwidocMode._20, SwidocMode._20],
    [false, SwidocMode._20, SwidocMode.Off],
  ])("lets archiving be chosen only when signed in (%s)", (signedIn, mode, expected) => {
    swidoc.useSwidocStore.setState({ isSignedIn: signedIn });
    form.setSwidoc(mode);
    expect(form.useDownloadFormStore.getState().swidoc).toBe(expected);
  });
});

describe("the target folder", () => {
  it("is stored with every change", () => {
    form.setDestination("/data/a");
    expect(localStorage.getItem("destination")).toBe("/data/a");
    expect(form.useDownloadFormStore.getState().destination).toBe("/data/a");
  });

  it("falls back to the documents folder when the stored one is empty", async () => {
    localStorage.setItem("destination", "");
    core.script = ({ cmd, args }) =>
      cmd === "plugin:path|join" ? (args.paths as string[]).join("/") : "/home/me/Dokumente";
    await form.restoreDestination();
    expect(form.useDownloadFormStore.getState().destination).toBe("/home/me/Dokumente/Quillbay");
  });
});
