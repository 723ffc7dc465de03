import { APP_VERSION, SCHEMA_VERSION, WORKSPACE_FORMAT } from "../model/constants";

/** The data file's record; the page keeps members it does not know as they are. */
export interface WorkspaceDocument {
  format: typeof WORKSPACE_FORMAT;
  schemaVersion: number;
  appVersion: string;
  createdAt: string;
  updatedAt: string;
  revision: number;
  settings: Record<string, unknown>;
  games: Record<string, unknown>;
  orphanedFiles: unknown[];
  [member: string]: unknown;
}

export type DataErrorCode = "PARSE" | "FORMAT" | "INVALID" | "FUTURE";

/** A data file that cannot be opened, with a message for the user. */
export class DataError extends Error {
  readonly code: DataErrorCode;

  constructor(code: DataErrorCode, message: string) {
    super(message);
    this.name = "DataError";
    this.code = code;
  }
}

function emptyGame() {
  return { goals: [], trash: [], nextGoalNumber: 1, nextPlanNumber: 1, dailyIncomeDefault: 150 };
}

/** The document of a newly created workspace. */
export function newDocument(now: Date = new Date()): WorkspaceDocument {
  const stamp = now.toISOString();
  return {
    format: WORKSPACE_FORMAT,
    schemaVersion: SCHEMA_VERSION,
    appVersion: APP_VERSION,
    createdAt: stamp,
    updatedAt: stamp,
    revision: 0,
    settings: {},
    games: { genshin: emptyGame(), hsr: emptyGame() },
    orphanedFiles: [],
  };
}

/** The data file's text: two-space JSON with a final newline. */
export function serialiseDocument(doc: WorkspaceDocument): string {
  return JSON.stringify(doc, null, 2) + "\n";
}

/** Reads a data file's text and checks that it is a workspace this version can open. */
export function readDocument(text: string): WorkspaceDocument {
  let value: unknown;
  try {
    value = JSON.parse(text.replace(/^\uFEFF/, ""));
  } catch (err) {
    throw new DataError(
      "PARSE",
      "The data file is not valid JSON: " + (err instanceof Error ? err.message : String(err)),
    );
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) {
    throw new DataError("FORMAT", "This file is not a Velloran Planner workspace.");
  }
  const record = value as Record<string, unknown>;
  if (record.format !== WORKSPACE_FORMAT) {
    throw new DataError("FORMAT", "This file is not a Velloran Planner workspace.");
  }
  const version = record.schemaVersion;
  if (typeof version !== "number" || !Number.isInteger(version) || version < 1) {
    throw new DataError("INVALID", "The data file has no valid schema version.");
  }
  if (version > SCHEMA_VERSION) {
    throw new DataError(
      "FUTURE",
      "This workspace was saved by a newer version of Velloran Planner. Update the program to open it.",
    );
  }
  return record as WorkspaceDocument;
}
