import { APP_VERSION } from "../model/constants";
import { saveBeforeUpdate } from "../workspace/actions";
import { updateService } from "./service";
import { readUpdateState, writeUpdateState, type UpdateState } from "./state";
import { failureText, isNewerVersion, localDateKey } from "./version";

export interface UpdateCheckResult {
  ok: boolean;
  text: string;
}

type SaveBeforeUpdate = () => Promise<string | null>;

const INSTALLING_TEXT = "Installing. Velloran Planner restarts by itself…";

function notSavedError(reason: string): Error {
  return new Error("The update was not installed because your work could not be saved: " + reason);
}

/** One check now; remembers the offer and announces a version once. Never fails. */
export async function checkForUpdates(): Promise<UpdateCheckResult> {
  const service = updateService();
  if (!service.supported) return { ok: false, text: "Updates can only be checked in the Windows app." };
  let found;
  try {
    found = await service.check();
  } catch (failure) {
    return { ok: false, text: "Could not check for updates (" + failureText(failure) + ")." };
  }
  writeUpdateState({
    checkedAt: new Date().toISOString(),
    available: found ? { version: found.version, notes: found.notes } : null,
  });
  if (!found) return { ok: true, text: "You have the latest version." };
  if (readUpdateState().notified !== found.version) {
    try {
      await service.notify("Velloran Planner " + found.version + " is available", "Click to open Settings > Updates.");
    } catch {
      // A notification that could not be shown is not tried again.
    }
    writeUpdateState({ notified: found.version });
  }
  return { ok: true, text: "Version " + found.version + " is available." };
}

export async function checkForUpdatesText(): Promise<string> {
  return (await checkForUpdates()).text;
}

/** The automatic check: at most one success per local calendar day. */
export async function dailyUpdateCheck(now: Date = new Date()): Promise<void> {
  if (!updateService().supported) return;
  const { available } = readUpdateState();
  if (available && !isNewerVersion(available.version, APP_VERSION)) writeUpdateState({ available: null });
  const today = localDateKey(now);
  if (readUpdateState().checkedOn === today) return;
  const result = await checkForUpdates();
  if (result.ok) writeUpdateState({ checkedOn: today });
}

/** Checks again, downloads, saves the work and installs; the program then restarts. */
export async function installUpdateAndRestart(
  onStatus: (text: string) => void,
  save: SaveBeforeUpdate = saveBeforeUpdate,
): Promise<void> {
  onStatus("Checking…");
  const found = await updateService().check();
  if (!found) {
    writeUpdateState({ available: null });
    throw new Error("The update is no longer available.");
  }
  onStatus("Downloading…");
  await found.download((percent) => onStatus(percent === null ? "Downloading…" : "Downloading… " + percent + "%"));
  // Saved only now, so that edits made during the download are not lost.
  onStatus("Saving your work…");
  const reason = await save();
  if (reason !== null) throw notSavedError(reason);
  onStatus(INSTALLING_TEXT);
  await found.install();
}

/** Saves the work, then hands over to the installer file the user chose. */
export async function installFromInstallerFile(path: string, save: SaveBeforeUpdate = saveBeforeUpdate): Promise<void> {
  const reason = await save();
  if (reason !== null) throw notSavedError(reason);
  await updateService().installFromFile(path);
}

/** Remembers the running version; answers it when it changed since the last start. */
export function noteInstalledVersion(version: string = APP_VERSION): string | null {
  const state = readUpdateState();
  if (state.lastSeenVersion === version) return null;
  const patch: Partial<UpdateState> = { lastSeenVersion: version };
  if (state.available && !isNewerVersion(state.available.version, version)) patch.available = null;
  writeUpdateState(patch);
  return state.lastSeenVersion === null ? null : version;
}

export { INSTALLING_TEXT };
