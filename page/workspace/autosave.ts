import { DRAFT_KIND } from "../model/constants";
import { getPlatform, hashText } from "../platform";
import type { WorkspaceDocument } from "./document";

export interface SaveStatus {
  kind: "saved" | "error" | "conflict";
  message: string;
}

export function draftName(root: string): string {
  return "draft-" + hashText(root) + ".json";
}

/**
 * A stand-in for the saving of one open workspace: this program has no editing, so the
 * document on disk is always the one held here and a flush has nothing to write. The close
 * guard and the update's save call it as they would call a real one.
 */
export class AutosaveController {
  readonly root: string;
  private readonly doc: WorkspaceDocument;
  private readonly baseHash: string;
  status: SaveStatus | null = null;

  constructor(root: string, doc: WorkspaceDocument, baseHash: string) {
    this.root = root;
    this.doc = doc;
    this.baseHash = baseHash;
  }

  /** Resolves true when nothing is left unsaved: always, as nothing is ever edited. */
  async flush(): Promise<boolean> {
    return true;
  }

  /** Keeps the document as a draft in the recovery folder. */
  async writeDraft(): Promise<void> {
    const record = {
      kind: DRAFT_KIND,
      root: this.root,
      baseHash: this.baseHash,
      savedAt: new Date().toISOString(),
      doc: this.doc,
    };
    await getPlatform().writeRecovery(draftName(this.root), JSON.stringify(record, null, 2));
  }
}

let current: AutosaveController | null = null;

export function currentAutosave(): AutosaveController | null {
  return current;
}

export function setAutosave(controller: AutosaveController | null): void {
  current = controller;
}
