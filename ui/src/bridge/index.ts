// The page's only way to the core: commands, events and the SQL plugin.
import type { ArgList, CommandName, EventName, Events, QueryResult, ResultOf } from "./commands";
import { desktopTransport, loopbackTransport, type MessageHandler, type Transport } from "./transport";

export type * from "./commands";
export { DOWNLOAD_DONE_EVENT, DOWNLOAD_MESSAGE_EVENT, DOWNLOAD_STATUS_EVENT, UPDATER_EVENT } from "./commands";
export * from "./enums";

/** An application error from the core; the other way a call fails is the shell's refusal as text. */
export interface AppError {
  code: string;
}

export type InvokeFailure = AppError | string;

/** Tells an application error from a refusal text or anything else a call may reject with. */
export function isAppError(failure: unknown): failure is AppError {
  return typeof failure === "object" && failure !== null && typeof (failure as { code?: unknown }).code === "string";
}

export type Unlisten = () => void;

export interface QuillbayGlobal {
  emit(event: string, payload: unknown): void;
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { quillbay?: MessageHandler } };
    __QUILLBAY__?: QuillbayGlobal;
  }
}

let transport: Transport | undefined;

function current(): Transport {
  if (!transport) {
    const handler = window.webkit?.messageHandlers?.quillbay;
    transport = handler ? desktopTransport(handler) : loopbackTransport();
  }
  return transport;
}

async function send<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const reply = await current().send(cmd, args ?? {});
  if ("err" in reply) {
    throw reply.err;
  }
  return reply.ok as T;
}

export function invoke<C extends CommandName>(cmd: C, ...args: ArgList<C>): Promise<ResultOf<C>> {
  return send<ResultOf<C>>(cmd, args[0]);
}

const handlers = new Map<string, Set<(payload: unknown) => void>>();

function emit(event: string, payload: unknown): void {
  const forEvent = handlers.get(event);
  if (!forEvent) {
    return;
  }
  // A copy, so that a handler may unlisten while the event is being delivered.
  for (const handler of [...forEvent]) {
    try {
      handler(payload);
    } catch (error) {
      // One faulty handler must not keep the event from the others, nor throw into the core.
      console.error(`bridge: a handler of ${event} failed`, error);
    }
  }
}

/** Hands each `event` to `handler` until the answer is called; the payload is the core's, unchecked. */
export async function listen<E extends EventName>(event: E, handler: (payload: Events[E]) => void): Promise<Unlisten> {
  let forEvent = handlers.get(event);
  if (!forEvent) {
    forEvent = new Set();
    handlers.set(event, forEvent);
  }
  // Each call gets its own entry, so the same function may listen twice and unlisten once.
  const entry = (payload: unknown) => handler(payload as Events[E]);
  forEvent.add(entry);
  await current().connect(emit);
  return () => {
    forEvent.delete(entry);
    if (forEvent.size === 0 && handlers.get(event) === forEvent) {
      handlers.delete(event);
    }
  };
}

const DATABASE = "sqlite:default.db";

/** A row's values as a record keyed by column name, as parsing it from an object would give. */
function recordOf(columns: string[], row: unknown[]): Record<string, unknown> {
  const record: Record<string, unknown> = {};
  for (let column = 0; column < columns.length; column++) record[columns[column]] = row[column];
  return record;
}

/** The same for names that an assignment would not make own keys of. */
function definedRecordOf(columns: string[], row: unknown[]): Record<string, unknown> {
  const record: Record<string, unknown> = {};
  columns.forEach((name, column) =>
    Object.defineProperty(record, name, { value: row[column], enumerable: true, writable: true, configurable: true }),
  );
  return record;
}

/**
 * The rows of a query, each a record keyed by column name; a name given twice keeps its first
 * place and takes the later value.
 */
export async function select<T>(query: string, values?: unknown[]): Promise<T[]> {
  const { columns, rows } = await invoke("plugin:sql|select", { db: DATABASE, query, values: values ?? [] });
  const record = columns.includes("__proto__") ? definedRecordOf : recordOf;
  const records = new Array<T>(rows.length);
  for (let i = 0; i < rows.length; i++) records[i] = record(columns, rows[i]) as T;
  return records;
}

export function execute(query: string, values?: unknown[]): Promise<QueryResult> {
  return invoke("plugin:sql|execute", { db: DATABASE, query, values: values ?? [] });
}

// The core delivers desktop events here; tests reach the bridge the same way.
window.__QUILLBAY__ = { emit, invoke: send };
