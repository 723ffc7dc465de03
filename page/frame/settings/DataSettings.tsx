import { FolderOpen } from "lucide-react";
import { showFolder } from "../../workspace/actions";
import { useStore } from "../../workspace/store";
import { Button } from "../Button";

export function DataSettings() {
  const recoveryDir = useStore((s) => s.appInfo?.recoveryDir ?? null);
  return (
    <section className="settings-section">
      <h3>Data &amp; Storage</h3>
      <div className="settings-row">
        <div className="settings-row-text">
          <span className="settings-label">Recovery folder</span>
          <span className="settings-hint">Safety copies of your data file, taken before each save, are kept here.</span>
          <span className="settings-path">{recoveryDir || "—"}</span>
        </div>
        <Button
          variant="outline"
          size="sm"
          disabled={!recoveryDir}
          onClick={() => recoveryDir && void showFolder(recoveryDir)}
        >
          <FolderOpen size={15} />
          Open recovery folder
        </Button>
      </div>
    </section>
  );
}
