// A stand-in for the host's bridge object: answers commands from a table, records each call
// with its headers, and delivers events to the page's listeners.

export type BridgeHandler = (payload: unknown, headers: Record<string, string>) => unknown;

export interface FakeBridge {
  calls: { cmd: string; payload: unknown; headers: Record<string, string> }[];
  emit(event: string, payload?: unknown): void;
  listeners(event: string): number;
}

export function installBridge(handlers: Record<string, BridgeHandler>): FakeBridge {
  const listeners = new Map<string, Set<(e: { event: string; id: number; payload: unknown }) => void>>();
  const bridge: FakeBridge = {
    calls: [],
    emit(event, payload = null) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, id: 1, payload });
    },
    listeners: (event) => listeners.get(event)?.size ?? 0,
  };
  window.__VP_BRIDGE__ = {
    async invoke(cmd, payload, options) {
      const headers = options?.headers ?? {};
      bridge.calls.push({ cmd, payload, headers });
      const handler = handlers[cmd];
      if (!handler) throw "Command " + cmd + " not found";
      return handler(payload, headers);
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return async () => {
        set.delete(handler);
      };
    },
  };
  return bridge;
}

export function removeBridge(): void {
  delete window.__VP_BRIDGE__;
}
