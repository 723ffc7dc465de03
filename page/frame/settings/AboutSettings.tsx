import { APP_VERSION } from "../../model/constants";
import { openSettings } from "../../workspace/actions";
import { useStore } from "../../workspace/store";
import { Button } from "../Button";
import { AppMark } from "../AppMark";

export function AboutSettings() {
  const info = useStore((s) => s.appInfo);
  return (
    <section className="settings-section">
      <h3>About</h3>
      <div className="about-head">
        <AppMark className="about-mark" />
        <div>
          <div className="about-name">Velloran Planner</div>
          <div className="about-version">Version {APP_VERSION}</div>
        </div>
      </div>
      <dl className="about-facts">
        <dt>Installed in</dt>
        <dd className="settings-path">{info?.exeDir || "—"}</dd>
        <dt>Settings file</dt>
        <dd className="settings-path">{info?.configPath || "—"}</dd>
      </dl>
      <div className="about-actions">
        <Button variant="outline" size="sm" onClick={() => openSettings("updates")}>
          Updates and changelog
        </Button>
      </div>
    </section>
  );
}
