import { useSyncExternalStore } from "react";
import type { AppInfo } from "../platform";
import type { AppConfig } from "./config";
import type { WorkspaceDocument } from "./document";

export type Phase = "boot" | "first-run" | "problem" | "ready";
export type SettingsTab = "general" | "data" | "updates" | "about";
export type ToastKind = "info" | "success" | "error";

export interface Toast {
  id: number;
  text: string;
  kind: ToastKind;
}

/** The workspace that is open: its folder, its document and the hash of its file on disk. */
export interface OpenWorkspace {
  root: string;
  doc: WorkspaceDocument;
  hash: string;
}

/** Why no workspace could be opened, shown on the workspace-problem screen. */
export interface WorkspaceProblem {
  path: string | null;
  message: string;
}

export interface AppState {
  phase: Phase;
  /** The running busy task's text, or null. */
  busy: string | null;
  toasts: Toast[];
  /** The open tab of the Settings dialog, or null while it is closed. */
  settingsTab: SettingsTab | null;
  appInfo: AppInfo | null;
  config: AppConfig | null;
  workspace: OpenWorkspace | null;
  problem: WorkspaceProblem | null;
  canUndo: boolean;
  canRedo: boolean;
}

export function initialState(): AppState {
  return {
    phase: "boot",
    busy: null,
    toasts: [],
    settingsTab: null,
    appInfo: null,
    config: null,
    workspace: null,
    problem: null,
    canUndo: false,
    canRedo: false,
  };
}

let state: AppState = initialState();
const listeners = new Set<() => void>();

export function getState(): AppState {
  return state;
}

/** Merges the patch into a new state and tells every subscriber. */
export function setState(patch: Partial<AppState>): void {
  state = { ...state, ...patch };
  for (const listener of [...listeners]) listener();
}

export function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Reads part of the state; the component re-renders when that part changes. */
export function useStore<T>(selector: (state: AppState) => T): T {
  return useSyncExternalStore(
    subscribe,
    () => selector(state),
    () => selector(state),
  );
}

/** Back to the start state without telling anyone; for tests. */
export function resetState(): void {
  state = initialState();
}
