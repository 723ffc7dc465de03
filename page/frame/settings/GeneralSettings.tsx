import { FolderOpen } from "lucide-react";
import { showFolder } from "../../workspace/actions";
import { useStore } from "../../workspace/store";
import { Button } from "../Button";

export function GeneralSettings() {
  const root = useStore((s) => s.workspace?.root ?? null);
  return (
    <section className="settings-section">
      <h3>General</h3>
      <div className="settings-row">
        <div className="settings-row-text">
          <span className="settings-label">Workspace folder</span>
          <span className="settings-path">{root ?? "—"}</span>
        </div>
        <Button
          variant="outline"
          size="sm"
          disabled={root === null}
          onClick={() => root !== null && void showFolder(root)}
        >
          <FolderOpen size={15} />
          Open folder
        </Button>
      </div>
    </section>
  );
}
