import { HardDrive, Info, RefreshCw, SlidersHorizontal } from "lucide-react";
import { UpdatesTab } from "../updates";
import { openSettings } from "../workspace/actions";
import { useStore, type SettingsTab } from "../workspace/store";
import { Dialog } from "./Dialog";
import { AboutSettings } from "./settings/AboutSettings";
import { DataSettings } from "./settings/DataSettings";
import { GeneralSettings } from "./settings/GeneralSettings";

const TABS: Array<{ id: SettingsTab; label: string; Icon: typeof Info }> = [
  { id: "general", label: "General", Icon: SlidersHorizontal },
  { id: "data", label: "Data & Storage", Icon: HardDrive },
  { id: "updates", label: "Updates", Icon: RefreshCw },
  { id: "about", label: "About", Icon: Info },
];

function TabContent({ tab }: { tab: SettingsTab }) {
  switch (tab) {
    case "general":
      return <GeneralSettings />;
    case "data":
      return <DataSettings />;
    case "updates":
      return <UpdatesTab />;
    case "about":
      return <AboutSettings />;
  }
}

export function SettingsDialog() {
  const tab = useStore((s) => s.settingsTab);
  if (tab === null) return null;
  return (
    <Dialog title="Settings" width={880} onClose={() => openSettings(null)}>
      <div className="settings">
        <nav className="settings-nav" aria-label="Settings sections">
          {TABS.map(({ id, label, Icon }) => (
            <button
              key={id}
              type="button"
              className="settings-nav-item"
              data-settings-tab={id}
              aria-current={id === tab ? "page" : undefined}
              onClick={() => openSettings(id)}
            >
              <Icon size={16} />
              {label}
            </button>
          ))}
        </nav>
        <div className="settings-content">
          <TabContent tab={tab} />
        </div>
      </div>
    </Dialog>
  );
}
