export { invoke, isNativeHost, listen } from "./bridge";
export { ERROR_CODES, PlatformError } from "./errors";
export type { ErrorCode } from "./errors";
export { hashBytes, hashText } from "./hash";
export { parentFolder } from "./paths";
export { MemoryPlatform } from "./memory";
export type { MemoryPlatformHooks } from "./memory";
export { NativePlatform } from "./native";
export { getPlatform, initPlatform, resetPlatform } from "./platform";
export { resetReveal, revealWindow } from "./reveal";
export * as updater from "./updater";
export type { OfferedUpdate, UpdateDownloadEvent } from "./updater";
export type {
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
