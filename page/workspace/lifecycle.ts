import { DATA_FILE_NAME, GAME_FOLDERS } from "../model/constants";
import { getPlatform, initPlatform, parentFolder, PlatformError, type Platform } from "../platform";
import { BUSY_MESSAGE, showToast } from "./actions";
import { AutosaveController, setAutosave } from "./autosave";
import { emptyConfig, parseConfig, serialiseConfig, withActiveWorkspace } from "./config";
import { DataError, newDocument, readDocument, serialiseDocument, type WorkspaceDocument } from "./document";
import { getState, setState } from "./store";

function messageOf(err: unknown): string {
  if (err instanceof DataError || err instanceof PlatformError) return err.message;
  return PlatformError.from(err).message;
}

/** A folder that cannot become a workspace; the message is for the user. */
class FolderRefused extends Error {}

let bootStarted = false;

/** Starts the boot once, however often it is asked for; `backend` replaces the usual choice. */
export function startBoot(backend?: Platform): Promise<void> {
  if (bootStarted) return Promise.resolve();
  bootStarted = true;
  return boot(backend);
}

/** Allows a new boot; for tests. */
export function resetBoot(): void {
  bootStarted = false;
  opening = false;
}

async function boot(backend?: Platform): Promise<void> {
  let platform: Platform;
  try {
    platform = initPlatform(backend);
    // Independent of each other, so asked at once: the window stays hidden until the boot is done.
    const [appInfo, config] = await Promise.all([
      platform.appInfo(),
      platform.loadConfig(),
      platform.onCloseRequested(closeRequested).catch(() => {
        // Without the hook the window simply closes; nothing unsaved can be lost yet.
      }),
    ]);
    setState({ appInfo, config: parseConfig(config) });
  } catch (err) {
    setState({ phase: "problem", problem: { path: null, message: messageOf(err) } });
    return;
  }
  const remembered = getState().config?.workspacePath;
  if (remembered) await openWorkspaceFolder(remembered);
  else setState({ phase: "first-run" });
}

/** Nothing edits the workspace yet, so the window may always close at once. */
async function closeRequested(): Promise<boolean> {
  return true;
}

async function readWorkspace(platform: Platform, root: string): Promise<{ doc: WorkspaceDocument; hash: string }> {
  const { content, stamp } = await platform.readText(root, DATA_FILE_NAME);
  return { doc: readDocument(content), hash: stamp.hash };
}

async function createWorkspace(platform: Platform, root: string): Promise<{ doc: WorkspaceDocument; hash: string }> {
  const doc = newDocument();
  try {
    const stamp = await platform.writeTextGuarded(root, DATA_FILE_NAME, serialiseDocument(doc), {
      mode: "create",
    });
    return { doc, hash: stamp.hash };
  } catch (err) {
    // Someone made the data file meanwhile: open theirs instead of replacing it.
    if (PlatformError.from(err).code === "EXISTS") return readWorkspace(platform, root);
    throw err;
  }
}

async function loadOrCreate(platform: Platform, root: string): Promise<{ doc: WorkspaceDocument; hash: string }> {
  // The data file is read while the folder is inspected: reading changes nothing, and a folder that is
  // opened usually holds a workspace, so its answer is rarely wasted.
  const reading = readWorkspace(platform, root);
  reading.catch(() => {
    // Used only when the inspection finds the data file; otherwise its failure means nothing.
  });
  const found = await platform.inspectWorkspace(root);
  if (!found.exists) throw new FolderRefused("The folder is not available.");
  if (!found.isDir) throw new FolderRefused("This path is not a folder.");
  if (found.hasJson) return reading;
  if (!found.writable) throw new FolderRefused("Velloran Planner cannot write to this folder.");
  if (found.entryCount > 0 || found.childWorkspaces.length > 0 || found.hasGenshinDir || found.hasHsrDir) {
    throw new FolderRefused(
      "This folder already holds other files. Choose an empty folder or a folder that holds a Velloran Planner workspace.",
    );
  }
  return createWorkspace(platform, root);
}

async function ensureGameFolders(platform: Platform, root: string): Promise<void> {
  await Promise.all(
    GAME_FOLDERS.map((folder) =>
      platform.ensureDir(root, folder).catch(() => {
        // A read-only workspace still opens; storing an image there reports its own error.
      }),
    ),
  );
}

/** Makes the folder the open workspace and remembers it in the settings file. */
async function activateWorkspace(
  platform: Platform,
  root: string,
  doc: WorkspaceDocument,
  hash: string,
): Promise<void> {
  setAutosave(new AutosaveController(root, doc, hash));
  const config = withActiveWorkspace(getState().config ?? emptyConfig(), root);
  setState({ phase: "ready", workspace: { root, doc, hash }, problem: null, config });
  try {
    await platform.saveConfig(serialiseConfig(config));
  } catch (err) {
    showToast("Could not save the settings file: " + messageOf(err), "error");
  }
}

let opening = false;

/** Opens the folder as the workspace, creating one in an empty folder; else shows the problem. */
export async function openWorkspaceFolder(root: string): Promise<void> {
  if (opening) return;
  opening = true;
  try {
    const platform = getPlatform();
    const { doc, hash } = await loadOrCreate(platform, root);
    // Made while the workspace opens: its first screen does not need them, and a folder that cannot be
    // made does not keep the workspace from opening.
    const folders = ensureGameFolders(platform, root);
    await activateWorkspace(platform, root, doc, hash);
    await folders;
  } catch (err) {
    setAutosave(null);
    const message = err instanceof FolderRefused ? err.message : messageOf(err);
    setState({ phase: "problem", workspace: null, problem: { path: root, message } });
  } finally {
    opening = false;
  }
}

/** Where the folder picker starts: beside the open, failed or remembered workspace, if there is one. */
function pickerStart(): string | null {
  const { workspace, problem, config } = getState();
  const current = workspace?.root ?? problem?.path ?? config?.workspacePath ?? null;
  return current === null ? null : parentFolder(current);
}

/** Asks the user for a folder and opens it; a cancelled picker changes nothing. */
export async function chooseWorkspaceFolder(): Promise<void> {
  if (getState().busy !== null) {
    showToast(BUSY_MESSAGE, "error");
    return;
  }
  let root: string | null;
  try {
    root = await getPlatform().pickFolder("Choose a workspace folder", pickerStart());
  } catch (err) {
    showToast("The folder picker could not be opened: " + messageOf(err), "error");
    return;
  }
  if (root) await openWorkspaceFolder(root);
}
