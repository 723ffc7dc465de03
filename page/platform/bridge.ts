// The host injects one bridge object into every page it serves; this module is the
// page's only door to it.

interface BridgeEvent {
  event: string;
  id: number;
  payload: unknown;
}

interface VpBridge {
  invoke(
    cmd: string,
    payload?: Record<string, unknown> | Uint8Array | ArrayBuffer,
    options?: { headers?: Record<string, string> },
  ): Promise<unknown>;
  listen(event: string, handler: (event: BridgeEvent) => void): Promise<() => Promise<void>>;
}

declare global {
  interface Window {
    __VP_BRIDGE__?: VpBridge;
  }
}

function bridge(): VpBridge | undefined {
  if (typeof window === "undefined") return undefined;
  const candidate = window.__VP_BRIDGE__;
  return candidate && typeof candidate.invoke === "function" ? candidate : undefined;
}

/** True inside the native host, false in an ordinary browser. */
export function isNativeHost(): boolean {
  return bridge() !== undefined;
}

/**
 * Calls a host command. Rejects with the host's error text as it came, or with an
 * Error when there is no host.
 */
export async function invoke<T>(
  cmd: string,
  payload?: Record<string, unknown> | Uint8Array,
  options?: { headers?: Record<string, string> },
): Promise<T> {
  const host = bridge();
  if (!host) throw new Error("The native host is not available");
  // A synchronous throw of the host's becomes a rejection as well.
  return (await host.invoke(cmd, payload, options)) as T;
}

/** Listens to a host event; resolves with a function that stops listening. */
export async function listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
  const host = bridge();
  if (!host) throw new Error("The native host is not available");
  const unlisten = await host.listen(event, (e) => handler(e.payload));
  return () => {
    void Promise.resolve()
      .then(unlisten)
      .catch(() => undefined);
  };
}
