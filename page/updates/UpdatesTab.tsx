import { useState } from "react";
import { Button } from "../frame/Button";
import { APP_VERSION } from "../model/constants";
import { getPlatform } from "../platform";
import { ChangelogView } from "./ChangelogView";
import { checkForUpdatesText, INSTALLING_TEXT, installFromInstallerFile, installUpdateAndRestart } from "./operations";
import { updateService } from "./service";
import { newerAvailable, useUpdateState } from "./state";
import { failureText } from "./version";
import "./updates.css";

const INSTALLER_FILTERS = [{ name: "Velloran Planner installer", extensions: ["exe"] }];

/** The Updates tab of the Settings dialog. */
export function UpdatesTab() {
  const state = useUpdateState();
  const newer = newerAvailable(state);
  const supported = updateService().supported;
  const [status, setStatus] = useState("");
  const [busy, setBusy] = useState(false);

  const statusLine =
    status !== ""
      ? status
      : state.checkedAt
        ? "Last check: " + new Date(state.checkedAt).toLocaleString()
        : "Checked automatically once a day.";

  async function check() {
    setBusy(true);
    setStatus("Checking…");
    setStatus(await checkForUpdatesText());
    setBusy(false);
  }

  async function installOffered() {
    setBusy(true);
    try {
      await installUpdateAndRestart(setStatus);
      // Busy stays set: the program is restarting.
    } catch (failure) {
      setStatus(failureText(failure));
      setBusy(false);
    }
  }

  async function installFromFile() {
    const platform = getPlatform();
    let path: string | null;
    try {
      // Installers are downloaded: the picker starts in the Downloads folder.
      path = await platform.pickOpenFile(
        "Choose a Velloran Planner installer",
        INSTALLER_FILTERS,
        await platform.downloadsFolder(),
      );
    } catch {
      return;
    }
    if (path === null) return;
    setBusy(true);
    try {
      await installFromInstallerFile(path);
      // The host ends itself shortly after the installer has started.
      setStatus(INSTALLING_TEXT);
    } catch (failure) {
      setStatus(failureText(failure));
      setBusy(false);
    }
  }

  return (
    <div className="vp-upd-tab-page" data-updates-tab="">
      <div className="vp-upd-version-row">
        <span className="vp-upd-muted">Installed version</span>
        <span className="vp-upd-tabular" data-installed-version="">
          {APP_VERSION}
        </span>
      </div>

      {supported ? (
        <>
          <div className="vp-upd-controls">
            <Button variant="outline" size="sm" disabled={busy} onClick={() => void check()}>
              Check for updates
            </Button>
            {newer && (
              <Button
                variant="primary"
                size="sm"
                disabled={busy}
                onClick={() => void installOffered()}
                data-install-update=""
              >
                {"Install " + newer.version + " and restart"}
              </Button>
            )}
            <span className="vp-upd-status" role="status" data-update-status="">
              {statusLine}
            </span>
          </div>
          {newer && newer.notes !== "" && (
            <div className="vp-upd-whatsnew">
              <div className="vp-upd-heading">{"What's new in " + newer.version}</div>
              <div className="vp-upd-whatsnew-text">{newer.notes}</div>
            </div>
          )}
          <div className="vp-upd-controls">
            <Button variant="subtle" size="sm" disabled={busy} onClick={() => void installFromFile()}>
              Install a newer version…
            </Button>
            <span className="vp-upd-hint">
              From an installer file. Velloran Planner closes, updates and starts again; your workspace is not touched.
            </span>
          </div>
        </>
      ) : (
        <p className="vp-upd-hint">Updates are checked and installed in the Windows app.</p>
      )}

      <div className="vp-upd-heading vp-upd-changelog-heading">Changelog</div>
      <ChangelogView />
    </div>
  );
}
