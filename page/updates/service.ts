import { isNativeHost, updater, type OfferedUpdate, type UpdateDownloadEvent } from "../platform";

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

/**
 * Turns the shell's download events into percentages: 0 at the start when the size is known,
 * then the received share per chunk, capped at 100; null throughout when the size is unknown.
 */
export function downloadProgress(
  onPercent: (percent: number | null) => void,
): (event: UpdateDownloadEvent | null) => void {
  let total = 0;
  let received = 0;
  return (e) => {
    if (e?.kind === "started") {
      total = e.contentLength ?? 0;
      onPercent(total !== 0 ? 0 : null);
    } else if (e?.kind === "progress") {
      received += e.chunkLength;
      onPercent(total !== 0 ? Math.min(100, Math.round((received * 100) / total)) : null);
    }
  };
}

function shellAvailableUpdate(found: OfferedUpdate): AvailableUpdate {
  return {
    version: found.version,
    notes: found.notes ?? "",
    async download(onPercent) {
      await updater.download(found.rid, downloadProgress(onPercent));
    },
    async install() {
      await updater.install(found.rid);
      await updater.restartProgram();
    },
  };
}

export const shellUpdateService: UpdateService = {
  supported: true,
  async check() {
    const found = await updater.check();
    return found ? shellAvailableUpdate(found) : null;
  },
  async notify(title, body) {
    try {
      return await updater.notify(title, body);
    } catch {
      return false;
    }
  },
  async installFromFile(path) {
    await updater.installFromFile(path);
  },
  onOpenUpdates(callback) {
    return updater.onOpenUpdates(callback);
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
