import { invoke, listen } from "./bridge";
import { PlatformError } from "./errors";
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

/** Calls a file-service command; every failure becomes a PlatformError. */
async function command<T>(
  cmd: string,
  payload?: Record<string, unknown> | Uint8Array,
  headers?: Record<string, string>,
): Promise<T> {
  try {
    return await invoke<T>(cmd, payload, headers ? { headers } : undefined);
  } catch (err) {
    throw PlatformError.from(err);
  }
}

async function bytesCommand(cmd: string, payload: Record<string, unknown>): Promise<Uint8Array> {
  const answer = await command<ArrayBuffer | Uint8Array | number[]>(cmd, payload);
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  return Uint8Array.from(answer);
}

function onePath(answer: unknown): string | null {
  if (typeof answer === "string") return answer;
  if (Array.isArray(answer) && typeof answer[0] === "string") return answer[0];
  return null;
}

function startingIn(folder: string | null | undefined): { defaultPath?: string } {
  return folder ? { defaultPath: folder } : {};
}

/** The backend inside the host: each operation is one host command. */
export class NativePlatform implements Platform {
  appInfo(): Promise<AppInfo> {
    return command("app_info");
  }

  loadConfig(): Promise<string | null> {
    return command("load_app_config");
  }

  async saveConfig(content: string): Promise<void> {
    await command("save_app_config", { content });
  }

  // Dialog failures reach the caller as they are: they are not file-service errors. Without a folder
  // to start in, the shell's picker starts in the home folder.
  async pickFolder(title: string, startIn?: string | null): Promise<string | null> {
    return onePath(await invoke("dialog|open", { title, directory: true, multiple: false, ...startingIn(startIn) }));
  }

  async pickOpenFile(title: string, filters: FileFilter[], startIn?: string | null): Promise<string | null> {
    return onePath(
      await invoke("dialog|open", {
        title,
        directory: false,
        multiple: false,
        filters,
        ...startingIn(startIn),
      }),
    );
  }

  async pickSaveFile(title: string, defaultName: string, filters: FileFilter[]): Promise<string | null> {
    return onePath(await invoke("dialog|save", { title, defaultPath: defaultName, filters }));
  }

  async downloadsFolder(): Promise<string | null> {
    try {
      const folder = await invoke<unknown>("path|resolve_directory", { directory: "download" });
      return typeof folder === "string" && folder !== "" ? folder : null;
    } catch {
      return null; // a system without a Downloads folder of its own
    }
  }

  inspectWorkspace(root: string): Promise<WorkspaceInspection> {
    return command("inspect_workspace", { root });
  }

  readText(root: string, rel: string): Promise<ReadTextResult> {
    return command("read_text", { root, rel });
  }

  stamp(root: string, rel: string): Promise<FileStamp | null> {
    return command("file_stamp", { root, rel });
  }

  writeTextGuarded(root: string, rel: string, content: string, guard: WriteGuard): Promise<FileStamp> {
    return command("write_text_guarded", {
      root,
      rel,
      content,
      mode: guard.mode,
      expectedHash: guard.expectedHash ?? null,
    });
  }

  readBytes(root: string, rel: string): Promise<Uint8Array> {
    return bytesCommand("read_bytes", { root, rel });
  }

  async writeBytes(root: string, rel: string, bytes: Uint8Array, mode: "create" | "replace"): Promise<void> {
    await command("write_bytes", bytes, {
      "x-root": encodeURIComponent(root),
      "x-rel": encodeURIComponent(rel),
      "x-mode": mode,
    });
  }

  exists(root: string, rel: string): Promise<boolean> {
    return command("path_exists", { root, rel });
  }

  async ensureDir(root: string, rel: string): Promise<void> {
    await command("ensure_dir", { root, rel });
  }

  listDir(root: string, rel: string): Promise<DirEntry[]> {
    return command("list_dir", { root, rel });
  }

  async rename(root: string, from: string, to: string): Promise<void> {
    await command("rename_file", { root, from, to });
  }

  async remove(root: string, rel: string): Promise<void> {
    await command("remove_file", { root, rel });
  }

  async removeEmptyDir(root: string, rel: string): Promise<void> {
    await command("remove_empty_dir", { root, rel });
  }

  copyWorkspace(src: string, dst: string): Promise<CopyResult> {
    return command("copy_workspace", { src, dst });
  }

  readExternal(path: string): Promise<Uint8Array> {
    return bytesCommand("read_external", { path });
  }

  async writeExternal(path: string, bytes: Uint8Array): Promise<void> {
    await command("write_external", bytes, { "x-path": encodeURIComponent(path) });
  }

  async openFolder(path: string): Promise<void> {
    await command("open_folder", { path });
  }

  async revealFile(root: string, rel: string): Promise<void> {
    await command("reveal_file", { root, rel });
  }

  writeRecovery(name: string, content: string): Promise<string> {
    return command("write_recovery", { name, content });
  }

  readRecovery(name: string): Promise<string | null> {
    return command("read_recovery", { name });
  }

  async deleteRecovery(name: string): Promise<void> {
    await command("delete_recovery", { name });
  }

  listRecovery(): Promise<string[]> {
    return command("list_recovery");
  }

  onCloseRequested(handler: CloseHandler): Promise<() => void> {
    let closing = false;
    return listen("shell://close-requested", () => {
      // A second request while the first is still deciding is the same request.
      if (closing) return;
      closing = true;
      void (async () => {
        try {
          if (await handler()) await invoke("window|destroy", {});
        } catch {
          // The window stays open; the user can ask again.
        } finally {
          closing = false;
        }
      })();
    });
  }
}
