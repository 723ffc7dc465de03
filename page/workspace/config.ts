import { APP_CONFIG_VERSION, RECENT_WORKSPACES_LIMIT } from "../model/constants";

/** The settings file's record. */
export interface AppConfig {
  configVersion: number;
  workspacePath: string | null;
  recentWorkspaces: string[];
}

export function emptyConfig(): AppConfig {
  return { configVersion: APP_CONFIG_VERSION, workspacePath: null, recentWorkspaces: [] };
}

/** Reads the settings file's text; a missing, empty or unreadable file means no settings. */
export function parseConfig(text: string | null): AppConfig {
  if (!text) return emptyConfig();
  let value: unknown;
  try {
    value = JSON.parse(text.replace(/^\uFEFF/, ""));
  } catch {
    return emptyConfig();
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return emptyConfig();
  const record = value as Record<string, unknown>;
  const workspacePath =
    typeof record.workspacePath === "string" && record.workspacePath !== "" ? record.workspacePath : null;
  const recent = Array.isArray(record.recentWorkspaces)
    ? record.recentWorkspaces.filter((p): p is string => typeof p === "string" && p !== "")
    : [];
  return {
    configVersion: APP_CONFIG_VERSION,
    workspacePath,
    recentWorkspaces: [...new Set(recent)].slice(0, RECENT_WORKSPACES_LIMIT),
  };
}

/** The settings after `root` became the active workspace: it leads the recent list. */
export function withActiveWorkspace(config: AppConfig, root: string): AppConfig {
  return {
    configVersion: APP_CONFIG_VERSION,
    workspacePath: root,
    recentWorkspaces: [root, ...config.recentWorkspaces.filter((p) => p !== root)].slice(0, RECENT_WORKSPACES_LIMIT),
  };
}

export function serialiseConfig(config: AppConfig): string {
  return JSON.stringify(config, null, 2);
}
