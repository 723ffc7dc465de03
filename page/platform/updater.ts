// The host's update calls as the page makes them: the shell's update and process facilities, their
// download events, and the program's own commands for the notification and the installer hand-over.
// Imported as one namespace (`updater.check()`, `updater.download(...)`).
import { invoke, listen } from "./bridge";

/** The event the host emits when its update notification is clicked; it carries no payload. */
export const OPEN_UPDATES_EVENT = "vp://open-updates";

/** A newer version offered by the shell's update facility; `rid` names it in the later calls. */
export interface OfferedUpdate {
  rid: number;
  version: string;
  currentVersion?: string;
  notes?: string | null;
  pubDate?: string | null;
}

/** One report of a running download: its start with the total size, when known, then each chunk. */
export type UpdateDownloadEvent =
  { kind: "started"; contentLength?: number | null } | { kind: "progress"; chunkLength: number } | { kind: "finished" };

/** Asks the shell's update facility for a newer version; null when none is offered. */
export function check(): Promise<OfferedUpdate | null> {
  return invoke<OfferedUpdate | null>("update|check", {});
}

let downloadCounter = 0;

/**
 * Downloads the offered package, handing each download event to `onEvent` while it runs (null for
 * an event without a payload); stops listening when the download ends, also when it fails.
 */
export async function download(rid: number, onEvent: (event: UpdateDownloadEvent | null) => void): Promise<void> {
  const event = `vp://update-download/${++downloadCounter}`;
  const stop = await listen(event, (payload) => onEvent(payload as UpdateDownloadEvent | null));
  try {
    await invoke("update|download", { rid, event });
  } finally {
    stop();
  }
}

/** Installs the downloaded package. */
export async function install(rid: number): Promise<void> {
  await invoke("update|install", { rid });
}

export async function restartProgram(): Promise<void> {
  await invoke("process|restart", {});
}

/** Posts the update notification; true only when the host showed it. */
export async function notify(title: string, body: string): Promise<boolean> {
  return (await invoke<boolean>("notify_update", { title, body })) === true;
}

/** Hands over to the installer at `path`; fails with the host's text when it refuses the file. */
export async function installFromFile(path: string): Promise<void> {
  await invoke("install_from_file", { path });
}

/** Calls `callback` on each click of the update notification; resolves to a function that stops. */
export function onOpenUpdates(callback: () => void): Promise<() => void> {
  return listen(OPEN_UPDATES_EVENT, () => callback());
}
