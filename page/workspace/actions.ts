import { SAVE_WAIT_LIMIT_MS, TOAST_DURATION_MS } from "../model/constants";
import { getPlatform, PlatformError } from "../platform";
import { currentAutosave, type AutosaveController } from "./autosave";
import { imageHooks } from "./hooks";
import { getState, setState, type SettingsTab, type ToastKind } from "./store";

let nextToastId = 1;

/** Shows a transient message; it goes away by itself after `duration` ms. */
export function showToast(text: string, kind: ToastKind = "info", duration = TOAST_DURATION_MS): void {
  const id = nextToastId++;
  setState({ toasts: [...getState().toasts, { id, text, kind }] });
  setTimeout(() => dismissToast(id), duration);
}

export function dismissToast(id: number): void {
  const toasts = getState().toasts;
  if (toasts.some((t) => t.id === id)) setState({ toasts: toasts.filter((t) => t.id !== id) });
}

/** Opens the Settings dialog on a tab, or closes it with null. */
export function openSettings(tab: SettingsTab | null): void {
  setState({ settingsTab: tab });
}

export const BUSY_MESSAGE = "A file operation is running. Wait for it to finish, then try again.";
const TIMEOUT_MESSAGE = "Saving did not finish within 8 seconds.";
const UNSAVED_MESSAGE = "The latest changes could not be saved.";

class WaitTimeout extends Error {}

function withinLimit<T>(work: Promise<T>): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new WaitTimeout()), SAVE_WAIT_LIMIT_MS);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

function startDraft(controller: AutosaveController | null): void {
  controller?.writeDraft().catch(() => undefined);
}

/** Makes the work safe to leave; answers null when it is, else the reason. Never fails. */
export async function saveBeforeUpdate(): Promise<string | null> {
  if (getState().busy !== null) return BUSY_MESSAGE;
  const controller = currentAutosave();
  try {
    await withinLimit(imageHooks.pendingImageOperations());
    if (!controller) return null;
    if (await withinLimit(controller.flush())) return null;
    startDraft(controller);
    return controller.status?.message || UNSAVED_MESSAGE;
  } catch (err) {
    startDraft(controller);
    if (err instanceof WaitTimeout) return TIMEOUT_MESSAGE;
    return (err instanceof Error ? err.message : String(err)) || UNSAVED_MESSAGE;
  }
}

/** Shows a folder in the system file manager; a failure becomes an error toast. */
export async function showFolder(path: string): Promise<void> {
  try {
    await getPlatform().openFolder(path);
  } catch (err) {
    showToast("Could not open the folder: " + PlatformError.from(err).message, "error");
  }
}
