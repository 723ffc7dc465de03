// The page's fake host bridge, seen the way the update tests use it: handlers that can emit
// events back (a download reports its progress while it runs) and calls without headers.
import { installBridge, removeBridge, type FakeBridge } from "./fakeBridge";

type Handler = (payload: Record<string, unknown>, host: FakeHost) => unknown;

export interface FakeHost {
  readonly calls: { cmd: string; payload: unknown }[];
  readonly commands: string[];
  emit(event: string, payload?: unknown): void;
  listenerCount(event: string): number;
}

export function installFakeHost(handlers: Record<string, Handler>): FakeHost {
  const wrapped = Object.fromEntries(
    Object.entries(handlers).map(([cmd, handler]) => [
      cmd,
      (payload: unknown) => handler((payload ?? {}) as Record<string, unknown>, host),
    ]),
  );
  const bridge: FakeBridge = installBridge(wrapped);
  const host: FakeHost = {
    get calls() {
      return bridge.calls.map(({ cmd, payload }) => ({ cmd, payload }));
    },
    get commands() {
      return bridge.calls.map((c) => c.cmd);
    },
    emit: (event, payload) => bridge.emit(event, payload),
    listenerCount: (event) => bridge.listeners(event),
  };
  return host;
}

export const removeFakeHost = removeBridge;

/** A download handler that reports the given total and chunks under the page's event name. */
export function downloadReporting(contentLength: number | null, chunks: number[]): Handler {
  return (payload, host) => {
    const event = String(payload.event);
    host.emit(event, { kind: "started", contentLength });
    for (const chunkLength of chunks) host.emit(event, { kind: "progress", chunkLength });
    host.emit(event, { kind: "finished" });
    return null;
  };
}
