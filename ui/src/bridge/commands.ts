// The commands the page sends: the core's own and the plugin commands it uses,
// each with its argument keys and its answer. A name or key outside this map
// does not compile.

/** One tenant as the core lists it; `language` is the core's `Language` number. */
export interface TenantInfo {
  uuid: string;
  name: string;
  initials: string | null;
  initials_color: string | null;
  logo: string | null;
  language: number | null;
}

/** What the updater offers; `rid` names the offer for the install. */
export interface UpdateOffer {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string;
}

/** The updater's progress events, as the shell sends them under `UPDATER_EVENT`. */
export type UpdaterProgress =
  | { rid: number; event: "Started"; data: { contentLength: number | null } }
  | { rid: number; event: "Progress"; data: { chunkLength: number } }
  | { rid: number; event: "Finished" };

export const UPDATER_EVENT = "updater_download";

export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

type NoArgs = Record<never, never>;
type Sql = { db: string; query: string; values: unknown[] };

export interface Commands {
  abaninja_sign_in: { args: { username: string; password: string }; result: "done" | "otp" };
  abaninja_otp: { args: { otp: string }; result: null };
  abaninja_is_signed_in: { args: NoArgs; result: boolean };
  abaninja_tenants: { args: { withLogos: string | null }; result: TenantInfo[] };
  swidoc_sign_in: { args: { token: string }; result: null };
  swidoc_silent_sign_in: { args: NoArgs; result: boolean };
  swidoc_sign_out: { args: NoArgs; result: null };
  update_relaunch: { args: { oldVersion: string; newVersion: string }; result: null };

  "plugin:updater|check": { args: NoArgs; result: UpdateOffer | null };
  "plugin:updater|download_and_install": { args: { rid: number }; result: null };
  "plugin:opener|open_url": { args: { url: string }; result: null };
  "plugin:opener|reveal_item_in_dir": { args: { paths: string[] }; result: null };
  "plugin:path|resolve_directory": { args: { directory: number; path?: string }; result: string };
  "plugin:path|join": { args: { paths: string[] }; result: string };
  "plugin:sql|select": { args: Sql; result: unknown[] };
  "plugin:sql|execute": { args: Sql; result: QueryResult };
}

export type CommandName = keyof Commands;
export type ArgsOf<C extends CommandName> = Commands[C]["args"];
export type ResultOf<C extends CommandName> = Commands[C]["result"];

/** Commands without arguments may be sent without an argument object. */
export type ArgList<C extends CommandName> = [keyof ArgsOf<C>] extends [never]
  ? [args?: ArgsOf<C>]
  : [args: ArgsOf<C>];
