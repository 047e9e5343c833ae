import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Bridge = typeof import("./index");
type Call = { cmd: string; args: unknown };
/** What the scripted core answers: an envelope, or raw text for the wire. */
type Script = (call: Call) => unknown;

interface Harness {
  name: string;
  /** Installs the scripted core; returns the log of calls it received. */
  install(script: Script): Call[];
  /** Makes the core send one event. */
  push(event: string, payload: unknown): void;
}

const wire = (answer: unknown) => (typeof answer === "string" ? answer : JSON.stringify(answer));

function failIfUsed(what: string) {
  return () => {
    throw new Error(`${what} must not be used`);
  };
}

const desktop: Harness = {
  name: "desktop",
  install(script) {
    const calls: Call[] = [];
    vi.stubGlobal("fetch", failIfUsed("fetch"));
    vi.stubGlobal("EventSource", failIfUsed("EventSource"));
    window.webkit = {
      messageHandlers: {
        quillbay: {
          // The shell gets one JSON text and answers with one.
          postMessage: async (message: string) => {
            const call = JSON.parse(message) as Call;
            calls.push(call);
            return wire(script(call));
          },
        },
      },
    };
    return calls;
  },
  push(event, payload) {
    window.__QUILLBAY__!.emit(event, payload);
  },
};

class FakeEventSource {
  static opened: FakeEventSource[] = [];
  onmessage: ((message: MessageEvent<string>) => void) | null = null;
  onopen: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(readonly url: string) {
    FakeEventSource.opened.push(this);
    queueMicrotask(() => this.onopen?.());
  }
  send(data: string) {
    this.onmessage?.(new MessageEvent("message", { data }));
  }
}

const loopback: Harness = {
  name: "loopback",
  install(script) {
    const calls: Call[] = [];
    FakeEventSource.opened = [];
    vi.stubGlobal("EventSource", FakeEventSource);
    vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
      expect(url).toBe("/ipc");
      expect(init.method).toBe("POST");
      expect(init.headers).toEqual({ "Content-Type": "application/json" });
      const call = JSON.parse(init.body as string) as Call;
      calls.push(call);
      return new Response(wire(script(call)), { status: 200 });
    });
    return calls;
  },
  push(event, payload) {
    expect(FakeEventSource.opened.map((source) => source.url)).toEqual(["/events"]);
    FakeEventSource.opened[0].send(JSON.stringify({ event, payload }));
  },
};

async function freshBridge(): Promise<Bridge> {
  vi.resetModules();
  return import("./index");
}

afterEach(() => {
  delete window.webkit;
  delete window.__QUILLBAY__;
});

describe.each([desktop, loopback])("over the $name transport", (harness) => {
  let bridge: Bridge;
  let calls: Call[];
  let script: Script;

  beforeEach(async () => {
    script = () => ({ ok: null });
    calls = harness.install((call) => script(call));
    bridge = await freshBridge();
  });

  it("sends the command with its arguments, or with none", async () => {
    await bridge.invoke("abaninja_sign_in", { username: "a@b.ch", password: "pw" });
    await bridge.invoke("abaninja_is_signed_in");
    expect(calls).toEqual([
      { cmd: "abaninja_sign_in", args: { username: "a@b.ch", password: "pw" } },
      { cmd: "abaninja_is_signed_in", args: {} },
    ]);
  });

  it.each([
    ["a number", 7],
    ["null", null],
    ["false", false],
    ["an empty text", ""],
    ["a list of records", [{ id: 1, name: "Ä" }]],
  ])("resolves with the ok value when it is %s", async (_, value) => {
    script = () => ({ ok: value });
    await expect(bridge.invoke("abaninja_is_signed_in")).resolves.toStrictEqual(value);
  });

  it.each([
    ["an application error as the object it is", { code: "abaninja/login-failed" }],
    ["a refusal as plain text", "command no_such_command not found"],
    ["an error even when its value is null", null],
  ])("rejects with %s", async (_, err) => {
    script = () => ({ err });
    await expect(bridge.invoke("abaninja_is_signed_in")).rejects.toStrictEqual(err);
  });

  it.each([
    ["not JSON", "<html>"],
    ["neither ok nor err", { value: 1 }],
    ["not an object", 42],
  ])("rejects with text when the reply is %s", async (_, answer) => {
    script = () => answer;
    const failure = await bridge.invoke("abaninja_is_signed_in").catch((error: unknown) => error);
    expect(failure).toBeTypeOf("string");
  });

  it("is reachable through window.__QUILLBAY__", async () => {
    script = () => ({ ok: "pong" });
    await expect(window.__QUILLBAY__!.invoke("ping")).resolves.toBe("pong");
  });

  it("delivers events in arrival order, to the event's handlers only, until unlisten", async () => {
    const seen: string[] = [];
    const stop = await bridge.listen("download_status", (n) => seen.push(`a${n}`));
    const stopOther = await bridge.listen("download_done", (n) => seen.push(`done${n}`));
    await bridge.listen("download_status", (n) => seen.push(`b${n}`));

    for (const n of [1, 2, 3]) harness.push("download_status", n);
    stop();
    stop();
    harness.push("download_status", 4);
    stopOther();
    harness.push("download_done", 5);
    harness.push("unheard", 6);

    expect(seen).toEqual(["a1", "b1", "a2", "b2", "a3", "b3", "b4"]);
  });

  it("counts each listen of the same function on its own", async () => {
    const seen: unknown[] = [];
    const record = (payload: unknown) => seen.push(payload);
    const stopFirst = await bridge.listen("download_done", record);
    const stopSecond = await bridge.listen("download_done", record);
    harness.push("download_done", 1);
    stopFirst();
    harness.push("download_done", 2);
    stopSecond();
    harness.push("download_done", 3);
    expect(seen).toEqual([1, 1, 2]);
  });

  it("keeps delivering to the other handlers when one throws", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: unknown[] = [];
    await bridge.listen("download_status", () => {
      throw new Error("handler fault");
    });
    await bridge.listen("download_status", (payload) => seen.push(payload));
    harness.push("download_status", { state: 2 });
    expect(seen).toEqual([{ state: 2 }]);
    expect(error).toHaveBeenCalled();
  });

  it.each([
    [
      "select with values",
      (b: Bridge) => b.select("SELECT * FROM downloads WHERE id = $1", [3]),
      "plugin:sql|select",
      "SELECT * FROM downloads WHERE id = $1",
      [3],
    ],
    [
      "select without values",
      (b: Bridge) => b.select("SELECT * FROM downloads"),
      "plugin:sql|select",
      "SELECT * FROM downloads",
      [],
    ],
    [
      "execute with values",
      (b: Bridge) => b.execute("DELETE FROM downloads WHERE id = $1", [9]),
      "plugin:sql|execute",
      "DELETE FROM downloads WHERE id = $1",
      [9],
    ],
    [
      "execute without values",
      (b: Bridge) => b.execute("DELETE FROM downloads"),
      "plugin:sql|execute",
      "DELETE FROM downloads",
      [],
    ],
  ] as const)("%s calls the preloaded connection", async (_, run, cmd, query, values) => {
    const select = cmd === "plugin:sql|select";
    const answer = select ? { columns: ["id", "state"], rows: [[3, 2]] } : { rowsAffected: 1, lastInsertId: 0 };
    script = () => ({ ok: answer });
    await expect(run(bridge)).resolves.toEqual(select ? [{ id: 3, state: 2 }] : answer);
    expect(calls).toEqual([{ cmd, args: { db: "sqlite:default.db", query, values } }]);
  });

  it.each([
    ["no rows", { columns: [], rows: [] }, []],
    [
      "each row's own values",
      {
        columns: ["n", "t"],
        rows: [
          [1, "a"],
          [null, [0, 255]],
        ],
      },
      [
        { n: 1, t: "a" },
        { n: null, t: [0, 255] },
      ],
    ],
    [
      "a name given twice, in its first place with the later value",
      { columns: ["a", "b", "a"], rows: [[1, 2, 3]] },
      [{ a: 3, b: 2 }],
    ],
    [
      "a name that an assignment would not make a key",
      { columns: ["__proto__", "x"], rows: [[{ y: 1 }, 2]] },
      [JSON.parse('{"__proto__":{"y":1},"x":2}')],
    ],
  ])("a select's answer with %s reads as records keyed by column name", async (_, answer, records) => {
    script = () => ({ ok: answer });
    const read = await bridge.select<Record<string, unknown>>("SELECT");
    expect(read).toEqual(records);
    expect(read.map((record) => Object.keys(record))).toEqual(records.map((record) => Object.keys(record)));
    expect(read.every((record) => Object.getPrototypeOf(record) === Object.prototype)).toBe(true);
  });
});

describe("transport failures", () => {
  it("rejects with text when the desktop's message handler fails", async () => {
    window.webkit = {
      messageHandlers: { quillbay: { postMessage: () => Promise.reject(new Error("handler gone")) } },
    };
    const bridge = await freshBridge();
    await expect(bridge.invoke("abaninja_is_signed_in")).rejects.toBe("ipc failed: handler gone");
  });

  it.each([
    ["an HTTP error", async () => new Response("forbidden", { status: 403 }), "ipc failed: HTTP 403"],
    ["a network failure", async () => Promise.reject(new TypeError("Failed to fetch")), "ipc failed: Failed to fetch"],
  ])("rejects with text on %s of the loopback host", async (_, fetch, text) => {
    vi.stubGlobal("fetch", fetch);
    const bridge = await freshBridge();
    await expect(bridge.invoke("abaninja_is_signed_in")).rejects.toBe(text);
  });

  it("opens one event stream for all listeners and skips events it cannot read", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    FakeEventSource.opened = [];
    vi.stubGlobal("EventSource", FakeEventSource);
    const bridge = await freshBridge();
    const seen: unknown[] = [];
    await bridge.listen("download_status", (payload) => seen.push(payload));
    await bridge.listen("download_done", (payload) => seen.push(payload));
    expect(FakeEventSource.opened).toHaveLength(1);

    const [source] = FakeEventSource.opened;
    source.send("not json");
    source.send(JSON.stringify({ payload: "no name" }));
    source.send(JSON.stringify({ event: "download_done", payload: "kept" }));
    expect(seen).toEqual(["kept"]);
    expect(error).toHaveBeenCalledTimes(2);
  });

  it("does not wait for an event stream that cannot open", async () => {
    class Unreachable {
      onerror: (() => void) | null = null;
      constructor() {
        queueMicrotask(() => this.onerror?.());
      }
    }
    vi.stubGlobal("EventSource", Unreachable);
    const bridge = await freshBridge();
    await expect(bridge.listen("download_done", () => {})).resolves.toBeTypeOf("function");
  });
});
