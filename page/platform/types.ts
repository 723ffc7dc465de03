/** Identity of one version of a file; only `hash` is compared. */
export interface FileStamp {
  hash: string;
  size: number;
  mtimeMs: number;
}

export interface ReadTextResult {
  content: string;
  stamp: FileStamp;
}

export interface WriteGuard {
  mode: "create" | "replace";
  expectedHash?: string | null;
}

export interface WorkspaceInspection {
  exists: boolean;
  isDir: boolean;
  writable: boolean;
  hasJson: boolean;
  hasGenshinDir: boolean;
  hasHsrDir: boolean;
  entryCount: number;
  childWorkspaces: string[];
}

export interface DirEntry {
  name: string;
  isDir: boolean;
  size: number;
}

export interface CopyResult {
  files: number;
  bytes: number;
}

export interface AppInfo {
  version: string;
  configPath: string;
  exeDir: string;
  recoveryDir: string;
  /** The host's system, such as "windows"; "browser" in the browser preview. */
  platform: string;
}

/** One entry of a file dialog's type list; extensions without the dot. */
export interface FileFilter {
  name: string;
  extensions: string[];
}

/** Answers whether the window may close now. */
export type CloseHandler = () => Promise<boolean> | boolean;

/** The page's one interface to files, dialogs, the recovery folder and the window's close request. */
export interface Platform {
  appInfo(): Promise<AppInfo>;
  loadConfig(): Promise<string | null>;
  saveConfig(content: string): Promise<void>;

  /** Pickers start in `startIn` when it is given, else in the user's home folder. */
  pickFolder(title: string, startIn?: string | null): Promise<string | null>;
  pickOpenFile(title: string, filters: FileFilter[], startIn?: string | null): Promise<string | null>;
  pickSaveFile(title: string, defaultName: string, filters: FileFilter[]): Promise<string | null>;
  /** The user's Downloads folder, or null when the system names none; never fails. */
  downloadsFolder(): Promise<string | null>;

  inspectWorkspace(root: string): Promise<WorkspaceInspection>;
  readText(root: string, rel: string): Promise<ReadTextResult>;
  stamp(root: string, rel: string): Promise<FileStamp | null>;
  writeTextGuarded(root: string, rel: string, content: string, guard: WriteGuard): Promise<FileStamp>;
  readBytes(root: string, rel: string): Promise<Uint8Array>;
  writeBytes(root: string, rel: string, bytes: Uint8Array, mode: "create" | "replace"): Promise<void>;

  exists(root: string, rel: string): Promise<boolean>;
  ensureDir(root: string, rel: string): Promise<void>;
  listDir(root: string, rel: string): Promise<DirEntry[]>;
  rename(root: string, from: string, to: string): Promise<void>;
  remove(root: string, rel: string): Promise<void>;
  removeEmptyDir(root: string, rel: string): Promise<void>;
  copyWorkspace(src: string, dst: string): Promise<CopyResult>;

  readExternal(path: string): Promise<Uint8Array>;
  writeExternal(path: string, bytes: Uint8Array): Promise<void>;
  openFolder(path: string): Promise<void>;
  revealFile(root: string, rel: string): Promise<void>;

  writeRecovery(name: string, content: string): Promise<string>;
  readRecovery(name: string): Promise<string | null>;
  deleteRecovery(name: string): Promise<void>;
  listRecovery(): Promise<string[]>;

  /**
   * Takes over the window's close request. The handler runs on every request; when it
   * answers true the window is destroyed. Resolves with a function that stops listening.
   */
  onCloseRequested(handler: CloseHandler): Promise<() => void>;
}
