import { Redo2, Settings, Undo2 } from "lucide-react";
import { UpdateChip } from "../updates";
import { openSettings } from "../workspace/actions";
import { useStore } from "../workspace/store";
import { AppMark } from "./AppMark";
import { Button } from "./Button";

function folderName(path: string): string {
  const parts = path.split(/[\\/]/).filter(Boolean);
  return parts[parts.length - 1] ?? path;
}

export function AppHeader() {
  const root = useStore((s) => s.workspace?.root ?? null);
  const canUndo = useStore((s) => s.canUndo);
  const canRedo = useStore((s) => s.canRedo);
  return (
    <header className="app-header">
      <AppMark className="app-mark" />
      <span className="app-title">Velloran Planner</span>
      {root !== null && (
        <span className="app-workspace" title={root}>
          {folderName(root)}
        </span>
      )}
      <div className="app-header-actions">
        <UpdateChip />
        <Button variant="ghost" size="icon" title="Undo" aria-label="Undo" disabled={!canUndo}>
          <Undo2 size={18} />
        </Button>
        <Button variant="ghost" size="icon" title="Redo" aria-label="Redo" disabled={!canRedo}>
          <Redo2 size={18} />
        </Button>
        <span className="app-header-divider" aria-hidden="true" />
        <Button
          variant="ghost"
          size="icon"
          title="Settings"
          aria-label="Settings"
          onClick={() => openSettings("general")}
        >
          <Settings size={18} />
        </Button>
      </div>
    </header>
  );
}
