import { invoke, isNativeHost, listen } from "../platform";

export const OPEN_UPDATES_EVENT = "vp://open-updates";

export interface AvailableUpdate {
  version: string;
  notes: string;
  /** Downloads the package; reports whole percentages, or null while the size is unknown. */
  download(onPercent: (percent: number | null) => void): Promise<void>;
  /** Installs the downloaded package, then restarts the program. */
  install(): Promise<void>;
}

export interface UpdateService {
  supported: boolean;
  check(): Promise<AvailableUpdate | null>;
  notify(title: string, body: string): Promise<boolean>;
  installFromFile(path: string): Promise<void>;
  onOpenUpdates(callback: () => void): Promise<() => void>;
}

interface ShellUpdate {
  rid: number;
  version: string;
  currentVersion?: string;
  notes?: string | null;
  pubDate?: string | null;
}

type DownloadEvent =
  | { kind: "started"; contentLength?: number | null }
  | { kind: "progress"; chunkLength: number }
  | { kind: "finished" };

/**
 * Turns the shell's download events into percentages: 0 at the start when the size is known,
 * then the received share per chunk, capped at 100; null throughout when the size is unknown.
 */
export function downloadProgress(onPercent: (percent: number | null) => void): (event: unknown) => void {
  let total = 0;
  let received = 0;
  return (event) => {
    const e = event as DownloadEvent | null;
    if (e?.kind === "started") {
      total = e.contentLength ?? 0;
      onPercent(total !== 0 ? 0 : null);
    } else if (e?.kind === "progress") {
      received += e.chunkLength;
      onPercent(total !== 0 ? Math.min(100, Math.round((received * 100) / total)) : null);
    }
  };
}

let downloadCounter = 0;

function shellAvailableUpdate(found: ShellUpdate): AvailableUpdate {
  return {
    version: found.version,
    notes: found.notes ?? "",
    async download(onPercent) {
      const event = `vp://update-download/${++downloadCounter}`;
      const stop = await listen(event, downloadProgress(onPercent));
      try {
        await invoke("update|download", { rid: found.rid, event });
      } finally {
        stopQuietly(stop);
      }
    },
    async install() {
      await invoke("update|install", { rid: found.rid });
      await invoke("process|restart", {});
    },
  };
}

export const shellUpdateService: UpdateService = {
  supported: true,
  async check() {
    const found = await invoke<ShellUpdate | null>("update|check", {});
    return found ? shellAvailableUpdate(found) : null;
  },
  async notify(title, body) {
    try {
      return (await invoke<boolean>("notify_update", { title, body })) === true;
    } catch {
      return false;
    }
  },
  async installFromFile(path) {
    await invoke("install_from_file", { path });
  },
  onOpenUpdates(callback) {
    return listen(OPEN_UPDATES_EVENT, () => callback());
  },
};

export const unsupportedUpdateService: UpdateService = {
  supported: false,
  async check() {
    return null;
  },
  async notify() {
    return false;
  },
  async installFromFile() {
    throw new Error("Installing is only available in the Windows app.");
  },
  async onOpenUpdates() {
    return () => {};
  },
};

/** The service in use, decided on every call so that a late-injected host bridge is honoured. */
export function updateService(): UpdateService {
  return isNativeHost() ? shellUpdateService : unsupportedUpdateService;
}

/** Calls a stop-listening function, ignoring its failure (sync or async). */
export function stopQuietly(stop: () => unknown): void {
  try {
    void Promise.resolve(stop()).catch(() => {});
  } catch {
    // Nothing to do: the listener is gone with the page anyway.
  }
}
