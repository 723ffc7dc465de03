import { useSyncExternalStore } from "react";
import { isNewerVersion } from "./version";
import { APP_VERSION } from "../model/constants";

export const UPDATE_STATE_KEY = "vp.updates";

export interface RememberedUpdate {
  version: string;
  notes: string;
}

export interface UpdateState {
  /** Local date of the last automatic check that succeeded. */
  checkedOn: string | null;
  /** ISO time of the last check that succeeded, automatic or manual. */
  checkedAt: string | null;
  available: RememberedUpdate | null;
  /** The last version whose announcement was attempted. */
  notified: string | null;
  /** The program version at the last start inside the host. */
  lastSeenVersion: string | null;
}

const FIELDS = ["checkedOn", "checkedAt", "available", "notified", "lastSeenVersion"] as const;

type StoredRecord = UpdateState & Record<string, unknown>;

let cached: StoredRecord | null = null;
const subscribers = new Set<() => void>();

function defaults(): StoredRecord {
  return { checkedOn: null, checkedAt: null, available: null, notified: null, lastSeenVersion: null };
}

function storage(): Storage | null {
  try {
    return typeof window !== "undefined" && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

function load(): StoredRecord {
  let text: string | null;
  try {
    text = storage()?.getItem(UPDATE_STATE_KEY) ?? null;
  } catch {
    return defaults();
  }
  if (text === null) return defaults();
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return defaults();
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return defaults();
  return { ...defaults(), ...(parsed as Record<string, unknown>) };
}

/** An object's JSON text with the keys of `first` leading, in that order, then its other keys as found. */
function orderedObject(
  record: Record<string, unknown>,
  first: readonly string[],
  text: (key: string, value: unknown) => string | undefined = (_key, value) => JSON.stringify(value),
): string {
  const keys = first.filter((key) => Object.hasOwn(record, key));
  for (const key of Object.keys(record)) {
    if (!first.includes(key)) keys.push(key);
  }
  const members: string[] = [];
  for (const key of keys) {
    const value = text(key, record[key]);
    if (value !== undefined) members.push(JSON.stringify(key) + ":" + value);
  }
  return "{" + members.join(",") + "}";
}

/** `available` with `version` before `notes`, whatever order storage had; its other keys follow. */
function availableText(available: unknown): string | undefined {
  if (available === null || typeof available !== "object" || Array.isArray(available)) {
    return JSON.stringify(available);
  }
  return orderedObject(available as Record<string, unknown>, ["version", "notes"]);
}

/** The record as stored: the five known fields first, then any other keys found in storage. */
function serialize(record: StoredRecord): string {
  return orderedObject(record, FIELDS, (key, value) =>
    key === "available" ? availableText(value) : JSON.stringify(value),
  );
}

export function readUpdateState(): UpdateState {
  if (cached === null) cached = load();
  return cached;
}

export function writeUpdateState(patch: Partial<UpdateState>): void {
  const next: StoredRecord = { ...(readUpdateState() as StoredRecord), ...patch };
  if (patch.available) next.available = { version: patch.available.version, notes: patch.available.notes };
  cached = next;
  try {
    storage()?.setItem(UPDATE_STATE_KEY, serialize(next));
  } catch {
    // Storage full or refused: the record lives on in memory.
  }
  for (const listener of [...subscribers]) listener();
}

export function subscribeUpdateState(listener: () => void): () => void {
  subscribers.add(listener);
  return () => {
    subscribers.delete(listener);
  };
}

export function useUpdateState(): UpdateState {
  return useSyncExternalStore(subscribeUpdateState, readUpdateState);
}

/** The remembered offer when it is newer than the running program, else null. */
export function newerAvailable(state: UpdateState): RememberedUpdate | null {
  const offer = state.available;
  if (!offer || typeof offer.version !== "string" || !isNewerVersion(offer.version, APP_VERSION)) return null;
  // A hand-edited record must not break the screens that show it.
  return typeof offer.notes === "string" ? offer : { version: offer.version, notes: "" };
}
