// Starts the loopback test host with a private home and configuration, so a
// run never sees the developer's own database, keyring or settings.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

export interface TestHost {
  /** The address the host printed, with its token. */
  url: string;
  /** The database the host opened and migrated, shared with the page's SQL calls. */
  databasePath: string;
  /** One call through the host's IPC envelope, as the page makes it; answers the envelope. */
  call(cmd: string, args: Record<string, unknown>): Promise<{ ok: unknown } | { err: unknown }>;
  stop(): Promise<void>;
}

const IDENTIFIER = "app.quillbay.desktop";

const LISTENING = /^listening (http:\/\/127\.0\.0\.1:\d+\/\?token=\S+)$/;
const START_TIMEOUT_MS = 30_000;
const STOP_TIMEOUT_MS = 5_000;

function exited(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve();
  }
  return new Promise((resolve) => child.once("exit", () => resolve()));
}

async function kill(child: ChildProcess): Promise<void> {
  if (child.pid === undefined) {
    return; // never started
  }
  const gone = exited(child);
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), STOP_TIMEOUT_MS);
  await gone;
  clearTimeout(timer);
}

/** The fake AbaNinja and Swidoc on 127.0.0.1, and the settings that point the application at them. */
export interface FakeServices {
  env: Record<string, string>;
  stop(): Promise<void>;
}

/** A fault of the fake web API: requests whose path matches the pattern wait, or fail with the status. */
export interface ApiFault {
  path: string;
  status?: number;
  delayMs?: number;
  /** How many requests it hits; all when not given. */
  times?: number;
}

export async function startFakeServices(faults: ApiFault[] = []): Promise<FakeServices> {
  const executable = process.env.QUILLBAY_FAKE_SERVICES;
  if (!executable) {
    throw new Error("QUILLBAY_FAKE_SERVICES is not set: point it at the fake-services executable of a build");
  }
  const child = spawn(executable, [], {
    env: { ...process.env, QUILLBAY_FAKE_API_FAULTS: JSON.stringify(faults) },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const stop = () => kill(child);
  try {
    const env = await new Promise<Record<string, string>>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${executable} printed no settings in time`)), START_TIMEOUT_MS);
      createInterface({ input: child.stdout! }).once("line", (line) => {
        clearTimeout(timer);
        try {
          resolve(JSON.parse(line) as Record<string, string>);
        } catch {
          reject(new Error(`${executable} printed no settings: ${line}`));
        }
      });
      child.once("error", (error) => {
        clearTimeout(timer);
        reject(new Error(`${executable} could not be started (${error.message})`));
      });
    });
    return { env, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// Nothing listens on the discard port: the update check fails at once, on loopback.
const NO_UPDATES =
  "http://127.0.0.1:9/_functions/checkUpdate?target={{target}}&arch={{arch}}&version={{current_version}}";

export async function startTestHost(settings: Record<string, string> = {}): Promise<TestHost> {
  const executable = process.env.QUILLBAY_TEST_HOST;
  if (!executable) {
    throw new Error("QUILLBAY_TEST_HOST is not set: point it at the quillbay-test-host executable of a build");
  }

  const root = await mkdtemp(join(tmpdir(), "quillbay-e2e-"));
  const dirs = {
    HOME: join(root, "home"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_DATA_HOME: join(root, "data"),
    XDG_RUNTIME_DIR: join(root, "runtime"),
  };
  for (const dir of Object.values(dirs)) {
    // The runtime folder must be private to its owner; the others may as well be.
    await mkdir(dir, { mode: 0o700 });
  }

  const child = spawn(executable, [], {
    env: {
      ...process.env,
      ...dirs,
      QUILLBAY_ANALYTICS_ENDPOINT: "off",
      QUILLBAY_UPDATE_ENDPOINT: NO_UPDATES,
      ...settings,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const stderr: string[] = [];
  child.stderr!.setEncoding("utf8").on("data", (chunk: string) => {
    stderr.push(chunk);
    if (stderr.length > 50) stderr.shift();
  });

  const stop = async () => {
    await kill(child);
    await rm(root, { recursive: true, force: true });
  };

  try {
    const url = await new Promise<string>((resolve, reject) => {
      const fail = (why: string) => reject(new Error(`${why}: ${executable}\n${stderr.join("").trim()}`));
      const timer = setTimeout(() => fail("the test host printed no listening line in time"), START_TIMEOUT_MS);
      // The reader keeps draining stdout after the line, so the host never blocks on a full pipe.
      createInterface({ input: child.stdout! }).on("line", (line) => {
        const match = LISTENING.exec(line.trim());
        if (match) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      });
      child.once("error", (error) => {
        clearTimeout(timer);
        fail(`the test host could not be started (${error.message})`);
      });
      // "close" rather than "exit": by then the host's last words on stderr are read.
      child.once("close", (code, signal) => {
        clearTimeout(timer);
        fail(`the test host ended before it listened (exit ${code ?? signal})`);
      });
    });
    const call = async (cmd: string, args: Record<string, unknown>) => {
      const ipc = new URL("/ipc", url);
      ipc.search = new URL(url).search;
      const response = await fetch(ipc, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ cmd, args }),
      });
      if (!response.ok) throw new Error(`the test host answered HTTP ${response.status}`);
      return (await response.json()) as { ok: unknown } | { err: unknown };
    };
    return { url, databasePath: join(dirs.XDG_CONFIG_HOME, IDENTIFIER, "default.db"), call, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
