// The two ways the page reaches the core: the web view's script message
// handler on the desktop, plain HTTP on the loopback test host.

export type Reply = { ok: unknown } | { err: unknown };

export type EventSink = (event: string, payload: unknown) => void;

export interface Transport {
  /** Sends one call. Resolves with the core's reply; rejects with a text when the call never got one. */
  send(cmd: string, args: Record<string, unknown>): Promise<Reply>;
  /** Starts delivering events to `sink`; resolves once events can arrive. */
  connect(sink: EventSink): Promise<void>;
}

export interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function parseReply(raw: unknown): Reply {
  let reply: unknown = raw;
  if (typeof raw === "string") {
    try {
      reply = JSON.parse(raw);
    } catch {
      throw "malformed reply from the core";
    }
  }
  if (typeof reply === "object" && reply !== null && ("ok" in reply || "err" in reply)) {
    return reply as Reply;
  }
  throw "malformed reply from the core";
}

export function desktopTransport(handler: MessageHandler): Transport {
  return {
    async send(cmd, args) {
      let raw: unknown;
      try {
        raw = await handler.postMessage(JSON.stringify({ cmd, args }));
      } catch (error) {
        throw `ipc failed: ${describe(error)}`;
      }
      return parseReply(raw);
    },
    // The core pushes events itself through window.__QUILLBAY__.emit.
    connect: () => Promise.resolve(),
  };
}

export function loopbackTransport(): Transport {
  let connected: Promise<void> | undefined;
  return {
    async send(cmd, args) {
      let response: Response;
      try {
        response = await fetch("/ipc", {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ cmd, args }),
        });
      } catch (error) {
        throw `ipc failed: ${describe(error)}`;
      }
      if (!response.ok) {
        throw `ipc failed: HTTP ${response.status}`;
      }
      // Read whole, then decoded in one pass: quicker than text() for the large answers of a history.
      const text = new TextDecoder().decode(await response.arrayBuffer());
      return parseReply(text);
    },
    connect(sink) {
      // One stream for all listeners, opened on first use.
      connected ??= new Promise<void>((resolve) => {
        const source = new EventSource("/events");
        source.onmessage = (message: MessageEvent<string>) => {
          let data: { event?: unknown; payload?: unknown };
          try {
            data = JSON.parse(message.data);
          } catch {
            console.error("bridge: dropped an event that is not JSON");
            return;
          }
          if (typeof data?.event !== "string") {
            console.error("bridge: dropped an event without a name");
            return;
          }
          sink(data.event, data.payload);
        };
        source.onopen = () => resolve();
        // EventSource reconnects by itself; a listener must not wait for that.
        source.onerror = () => resolve();
      });
      return connected;
    },
  };
}
