/** The program's version; the host carries the same number. */
export const APP_VERSION = "1.4.0";

/** The workspace data file in the workspace root. */
export const DATA_FILE_NAME = "velloran-planner.json";

/** The image folders in the workspace root, one per game. */
export const GAME_FOLDERS = ["Genshin Impact", "Honkai Star Rail"] as const;

/** `format` and current `schemaVersion` of the data file. */
export const WORKSPACE_FORMAT = "velloran-planner-workspace";
export const SCHEMA_VERSION = 2;

/** `configVersion` of the settings file and how many recent workspaces it keeps. */
export const APP_CONFIG_VERSION = 1;
export const RECENT_WORKSPACES_LIMIT = 5;

/** How long a toast stays unless its caller says otherwise. */
export const TOAST_DURATION_MS = 4500;

/** How long saving before an update may wait for each of its steps. */
export const SAVE_WAIT_LIMIT_MS = 8000;

/** The folder the browser preview offers as its only workspace. */
export const PREVIEW_WORKSPACE = "/Preview Workspace";

/** Kind marker of a draft of unsaved edits in the recovery folder. */
export const DRAFT_KIND = "velloran-planner-draft";
