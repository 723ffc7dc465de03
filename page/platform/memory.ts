import { APP_VERSION, DATA_FILE_NAME, GAME_FOLDERS, PREVIEW_WORKSPACE } from "../model/constants";
import { PlatformError } from "./errors";
import { hashBytes } from "./hash";
import type {
  AppInfo,
  CloseHandler,
  CopyResult,
  DirEntry,
  FileFilter,
  FileStamp,
  Platform,
  ReadTextResult,
  WorkspaceInspection,
  WriteGuard,
} from "./types";

const SETTINGS_DIR = "/Settings";
const RECOVERY_DIR = SETTINGS_DIR + "/recovery";
const CONFIG_PATH = SETTINGS_DIR + "/app-config.json";
const DOWNLOADS_DIR = "/Downloads";

const encoder = new TextEncoder();
const strictDecoder = new TextDecoder("utf-8", { fatal: true });

export interface MemoryPlatformHooks {
  /** What the open-file picker answers; without it the picker answers null. */
  pickOpenFile?: (
    title: string,
    filters: FileFilter[],
    startIn?: string | null,
  ) => string | null | Promise<string | null>;
}

function fail(code: PlatformError["code"], message: string): never {
  throw new PlatformError(code, message);
}

function parentOf(path: string): string {
  const cut = path.lastIndexOf("/");
  return cut <= 0 ? "/" : path.slice(0, cut);
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

function join(base: string, name: string): string {
  return base.endsWith("/") ? base + name : base + "/" + name;
}

function isIgnorableName(name: string): boolean {
  if (name === "") return false;
  if (name.startsWith(".")) return true;
  const lowered = name.replace(/[A-Z]/g, (c) => c.toLowerCase());
  return lowered === "desktop.ini" || lowered === "thumbs.db";
}

function isValidRecoveryName(name: string): boolean {
  return /^[A-Za-z0-9_.-]{1,199}$/.test(name) && !name.startsWith(".");
}

function isInside(path: string, folder: string): boolean {
  return path === folder || path.startsWith(folder.endsWith("/") ? folder : folder + "/");
}

/**
 * The backend of the browser preview: files, folders, the settings file and the recovery
 * folder live in memory and answer with the same error codes as the host.
 */
export class MemoryPlatform implements Platform {
  readonly hooks: MemoryPlatformHooks;
  private readonly folders = new Set<string>(["/"]);
  private readonly files = new Map<string, { bytes: Uint8Array; mtimeMs: number }>();

  constructor(hooks: MemoryPlatformHooks = {}) {
    this.hooks = hooks;
    this.makeFolders(PREVIEW_WORKSPACE);
    this.makeFolders(DOWNLOADS_DIR);
    this.makeFolders(SETTINGS_DIR);
  }

  // ---- the in-memory file system ----

  private makeFolders(path: string): void {
    const missing: string[] = [];
    let at = path;
    while (!this.folders.has(at)) {
      if (this.files.has(at)) fail("EXISTS", "create folder " + path + ": a file is in the way");
      missing.push(at);
      at = parentOf(at);
    }
    for (const folder of missing) this.folders.add(folder);
  }

  private children(folder: string): string[] {
    const prefix = folder.endsWith("/") ? folder : folder + "/";
    const names = new Set<string>();
    for (const path of [...this.folders, ...this.files.keys()]) {
      if (path !== folder && path.startsWith(prefix)) {
        names.add(path.slice(prefix.length).split("/")[0]);
      }
    }
    return [...names];
  }

  private fileAt(path: string, context: string): Uint8Array {
    const file = this.files.get(path);
    if (!file) fail("NOT_FOUND", context + ": file not found");
    return file.bytes;
  }

  private writeFile(path: string, bytes: Uint8Array, overwrite: boolean): void {
    const parent = parentOf(path);
    if (!this.folders.has(parent)) fail("UNAVAILABLE", "folder is not available: " + parent);
    if (this.folders.has(path)) {
      if (!overwrite) fail("EXISTS", path + " already exists");
      fail("PERMISSION", "replace file: " + path + " is a folder");
    }
    if (!overwrite && this.files.has(path)) fail("EXISTS", path + " already exists");
    this.files.set(path, { bytes: bytes.slice(), mtimeMs: Date.now() });
  }

  private stampOf(path: string): FileStamp {
    const file = this.files.get(path)!;
    return { hash: hashBytes(file.bytes), size: file.bytes.length, mtimeMs: file.mtimeMs };
  }

  private requireWorkspaceFolder(root: string): void {
    if (!this.folders.has(root)) fail("UNAVAILABLE", "workspace folder is not available: " + root);
  }

  private resolve(root: string, rel: string): string {
    if (root.trim() === "") fail("INVALID_PATH", "empty workspace path");
    if (rel === "") return root;
    let path = root;
    for (const piece of rel.split("/")) {
      if (piece === "" || piece === "." || piece === ".." || /[\\:]/.test(piece)) {
        fail("INVALID_PATH", "unsafe relative path: " + rel);
      }
      path = join(path, piece);
    }
    return path;
  }

  /** Puts a file into the store directly, for the preview and tests. */
  seedFile(path: string, content: string | Uint8Array): void {
    this.makeFolders(parentOf(path));
    const bytes = typeof content === "string" ? encoder.encode(content) : content;
    this.files.set(path, { bytes: bytes.slice(), mtimeMs: Date.now() });
  }

  /** Puts a folder into the store directly, for tests. */
  seedFolder(path: string): void {
    this.makeFolders(path);
  }

  /** The current bytes at a full path, or undefined, for tests. */
  peek(path: string): Uint8Array | undefined {
    return this.files.get(path)?.bytes.slice();
  }

  // ---- Platform ----

  async appInfo(): Promise<AppInfo> {
    return {
      version: APP_VERSION,
      configPath: CONFIG_PATH,
      exeDir: "/Application",
      recoveryDir: RECOVERY_DIR,
      platform: "browser",
    };
  }

  async loadConfig(): Promise<string | null> {
    const file = this.files.get(CONFIG_PATH);
    if (!file) return null;
    return strictDecoder.decode(file.bytes);
  }

  async saveConfig(content: string): Promise<void> {
    this.writeFile(CONFIG_PATH, encoder.encode(content), true);
  }

  async pickFolder(_title: string): Promise<string | null> {
    this.makeFolders(PREVIEW_WORKSPACE);
    return PREVIEW_WORKSPACE;
  }

  async pickOpenFile(title: string, filters: FileFilter[], startIn?: string | null): Promise<string | null> {
    return this.hooks.pickOpenFile ? await this.hooks.pickOpenFile(title, filters, startIn) : null;
  }

  async downloadsFolder(): Promise<string | null> {
    return DOWNLOADS_DIR;
  }

  async pickSaveFile(_title: string, defaultName: string, _filters: FileFilter[]): Promise<string | null> {
    const name = baseName(defaultName.replace(/\\/g, "/")) || "download";
    this.makeFolders(DOWNLOADS_DIR);
    return join(DOWNLOADS_DIR, name);
  }

  async inspectWorkspace(root: string): Promise<WorkspaceInspection> {
    const isDir = root !== "" && this.folders.has(root);
    const exists = isDir || this.files.has(root);
    if (!isDir) {
      return {
        exists,
        isDir: false,
        writable: false,
        hasJson: false,
        hasGenshinDir: false,
        hasHsrDir: false,
        entryCount: 0,
        childWorkspaces: [],
      };
    }
    const names = this.children(root).filter((name) => !isIgnorableName(name));
    return {
      exists,
      isDir,
      writable: true,
      hasJson: this.files.has(join(root, DATA_FILE_NAME)),
      hasGenshinDir: this.folders.has(join(root, GAME_FOLDERS[0])),
      hasHsrDir: this.folders.has(join(root, GAME_FOLDERS[1])),
      entryCount: names.length,
      childWorkspaces: names.filter((name) => this.files.has(join(join(root, name), DATA_FILE_NAME))).slice(0, 20),
    };
  }

  async readText(root: string, rel: string): Promise<ReadTextResult> {
    this.requireWorkspaceFolder(root);
    const path = this.resolve(root, rel);
    const bytes = this.fileAt(path, "read " + rel);
    let content: string;
    try {
      content = strictDecoder.decode(bytes);
    } catch {
      fail("IO", rel + " is not UTF-8 text");
    }
    return { content, stamp: this.stampOf(path) };
  }

  async stamp(root: string, rel: string): Promise<FileStamp | null> {
    const path = this.resolve(root, rel);
    return this.files.has(path) ? this.stampOf(path) : null;
  }

  async writeTextGuarded(root: string, rel: string, content: string, guard: WriteGuard): Promise<FileStamp> {
    this.requireWorkspaceFolder(root);
    const path = this.resolve(root, rel);
    const bytes = encoder.encode(content);
    if (guard.mode === "create") {
      this.writeFile(path, bytes, false);
    } else if (guard.expectedHash == null) {
      this.writeFile(path, bytes, true);
    } else {
      const current = this.fileAt(path, "read current data file");
      if (hashBytes(current) !== guard.expectedHash) {
        fail("CONFLICT", "the data file was changed outside Velloran Planner");
      }
      this.makeFolders(RECOVERY_DIR);
      this.files.set(join(RECOVERY_DIR, "previous-" + hashBytes(encoder.encode(root)) + ".json"), {
        bytes: current.slice(),
        mtimeMs: Date.now(),
      });
      this.writeFile(path, bytes, true);
    }
    return this.stampOf(path);
  }

  async readBytes(root: string, rel: string): Promise<Uint8Array> {
    const path = this.resolve(root, rel);
    return this.fileAt(path, "read " + rel).slice();
  }

  async writeBytes(root: string, rel: string, bytes: Uint8Array, mode: "create" | "replace"): Promise<void> {
    this.requireWorkspaceFolder(root);
    this.writeFile(this.resolve(root, rel), bytes, mode === "replace");
  }

  async exists(root: string, rel: string): Promise<boolean> {
    const path = this.resolve(root, rel);
    return this.folders.has(path) || this.files.has(path);
  }

  async ensureDir(root: string, rel: string): Promise<void> {
    this.requireWorkspaceFolder(root);
    const path = this.resolve(root, rel);
    if (this.files.has(path)) fail("EXISTS", "create folder " + rel + ": a file is in the way");
    this.makeFolders(path);
  }

  async listDir(root: string, rel: string): Promise<DirEntry[]> {
    const path = this.resolve(root, rel);
    if (!this.folders.has(path)) fail("NOT_FOUND", "list folder: folder not found");
    return this.children(path).map((name) => {
      const child = join(path, name);
      const file = this.files.get(child);
      return { name, isDir: !file, size: file ? file.bytes.length : 0 };
    });
  }

  async rename(root: string, from: string, to: string): Promise<void> {
    this.requireWorkspaceFolder(root);
    const source = this.resolve(root, from);
    const target = this.resolve(root, to);
    const isFolder = this.folders.has(source);
    if (!isFolder && !this.files.has(source)) fail("NOT_FOUND", from + " not found");
    if (this.folders.has(target) || this.files.has(target)) fail("EXISTS", to + " already exists");
    if (!this.folders.has(parentOf(target))) fail("UNAVAILABLE", "folder not available for " + to);
    if (isFolder && isInside(target, source)) fail("IO", "rename: a folder cannot move into itself");
    const moves = [...this.files.entries()].filter(([path]) => isInside(path, source));
    for (const [path, file] of moves) {
      this.files.delete(path);
      this.files.set(target + path.slice(source.length), file);
    }
    for (const folder of [...this.folders].filter((path) => isInside(path, source))) {
      this.folders.delete(folder);
      this.folders.add(target + folder.slice(source.length));
    }
  }

  async remove(root: string, rel: string): Promise<void> {
    const path = this.resolve(root, rel);
    if (this.folders.has(path)) fail("INVALID_PATH", "refusing to remove a folder");
    this.files.delete(path);
  }

  async removeEmptyDir(root: string, rel: string): Promise<void> {
    const path = this.resolve(root, rel);
    if (!this.folders.has(path)) {
      if (this.files.has(path)) fail("IO", "remove folder: not a folder");
      return;
    }
    if (this.children(path).length > 0) fail("IO", "remove folder: the folder is not empty");
    this.folders.delete(path);
  }

  async copyWorkspace(src: string, dst: string): Promise<CopyResult> {
    this.requireWorkspaceFolder(src);
    if (parentOf(dst) === dst || baseName(dst) === "") fail("INVALID_PATH", "destination has no parent");
    if (isInside(dst, src) || isInside(src, dst)) {
      fail("INVALID_PATH", "the destination cannot be inside the current workspace (or contain it)");
    }
    if (this.files.has(dst)) fail("INVALID_PATH", "destination is not a folder");
    if (this.folders.has(dst)) {
      if (this.children(dst).some((name) => !isIgnorableName(name))) {
        fail("DEST_NOT_EMPTY", "the destination folder is not empty; choose an empty folder");
      }
    } else if (!this.folders.has(parentOf(dst))) {
      fail("NOT_FOUND", "resolve destination: folder not found");
    }
    this.makeFolders(dst);
    const result: CopyResult = { files: 0, bytes: 0 };
    const copyFile = (from: string, to: string) => {
      const bytes = this.fileAt(from, "read " + from);
      this.writeFile(to, bytes, false);
      result.files += 1;
      result.bytes += bytes.length;
    };
    copyFile(join(src, DATA_FILE_NAME), join(dst, DATA_FILE_NAME));
    for (const game of GAME_FOLDERS) {
      const from = join(src, game);
      const to = join(dst, game);
      this.makeFolders(to);
      if (!this.folders.has(from)) continue;
      for (const folder of [...this.folders].filter((path) => isInside(path, from))) {
        this.makeFolders(to + folder.slice(from.length));
      }
      for (const path of [...this.files.keys()].filter((path) => isInside(path, from))) {
        copyFile(path, to + path.slice(from.length));
      }
    }
    return result;
  }

  async readExternal(path: string): Promise<Uint8Array> {
    return this.fileAt(path, "read " + path).slice();
  }

  async writeExternal(path: string, bytes: Uint8Array): Promise<void> {
    this.writeFile(path, bytes, true);
  }

  async openFolder(path: string): Promise<void> {
    if (!this.folders.has(path) && !this.files.has(path)) this.makeFolders(path);
  }

  async revealFile(root: string, rel: string): Promise<void> {
    const path = this.resolve(root, rel);
    if (!this.folders.has(path) && !this.files.has(path)) fail("NOT_FOUND", rel + " not found");
  }

  private recoveryPath(name: string): string {
    if (!isValidRecoveryName(name)) fail("INVALID_PATH", "invalid recovery file name");
    this.makeFolders(RECOVERY_DIR);
    return join(RECOVERY_DIR, name);
  }

  async writeRecovery(name: string, content: string): Promise<string> {
    const path = this.recoveryPath(name);
    this.writeFile(path, encoder.encode(content), true);
    return path;
  }

  async readRecovery(name: string): Promise<string | null> {
    const file = this.files.get(this.recoveryPath(name));
    if (!file) return null;
    try {
      return strictDecoder.decode(file.bytes);
    } catch {
      fail("IO", "read recovery file: stream did not contain valid UTF-8");
    }
  }

  async deleteRecovery(name: string): Promise<void> {
    const path = this.recoveryPath(name);
    if (this.folders.has(path)) fail("PERMISSION", "delete recovery file: access denied");
    this.files.delete(path);
  }

  async listRecovery(): Promise<string[]> {
    this.makeFolders(RECOVERY_DIR);
    return this.children(RECOVERY_DIR);
  }

  // A browser tab has no close request to take over.
  async onCloseRequested(_handler: CloseHandler): Promise<() => void> {
    return () => undefined;
  }
}
