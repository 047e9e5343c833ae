// A scripted core behind the desktop transport, for the page's logic tests.
export type Call = { cmd: string; args: Record<string, unknown> };
/** Answers one call: a value, or a thrown failure (an `{code}` object or a refusal text). */
export type Script = (call: Call) => unknown;

export interface ScriptedCore {
  calls: Call[];
  script: Script;
  /** The command names in the order they were sent. */
  names(): string[];
}

/** Installs the core before the bridge is first used; every test sets its own script. */
export function installScriptedCore(): ScriptedCore {
  const core: ScriptedCore = {
    calls: [],
    script: () => null,
    names: () => core.calls.map((call) => call.cmd),
  };
  window.webkit = {
    messageHandlers: {
      quillbay: {
        postMessage: async (message: string) => {
          const call = JSON.parse(message) as Call;
          core.calls.push(call);
          try {
            return JSON.stringify({ ok: (await core.script(call)) ?? null });
          } catch (err) {
            return JSON.stringify({ err });
          }
        },
      },
    },
  };
  return core;
}

/** Records as the core's SQL plugin sends them: the names of the first record's keys, then each record's values. */
export function sqlRows(records: Record<string, unknown>[]) {
  const columns = records.length > 0 ? Object.keys(records[0]) : [];
  return { columns, rows: records.map((record) => columns.map((column) => record[column])) };
}
