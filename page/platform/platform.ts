import { isNativeHost } from "./bridge";
import { MemoryPlatform } from "./memory";
import { NativePlatform } from "./native";
import type { Platform } from "./types";

let current: Platform | null = null;

/** Sets up the backend: the host's inside the host, the in-memory one elsewhere. */
export function initPlatform(platform?: Platform): Platform {
  current = platform ?? (isNativeHost() ? new NativePlatform() : new MemoryPlatform());
  return current;
}

export function getPlatform(): Platform {
  if (!current) throw new Error("Platform not initialized");
  return current;
}

/** Forgets the backend; for tests. */
export function resetPlatform(): void {
  current = null;
}
