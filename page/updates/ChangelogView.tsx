import { useMemo, useState } from "react";
import { APP_VERSION } from "../model/constants";
import { joinClasses } from "../frame/joinClasses";
import { recentVersions, type ChangelogEntry } from "./changelog";
import { InlineMarkupText } from "./InlineMarkupText";
import { changelogEntries } from "./releaseNotes";
import "./updates.css";

/** Tabs for the installed version and the ones before it, with the chosen version's notes. */
export function ChangelogView() {
  const versions = useMemo(() => recentVersions(changelogEntries, APP_VERSION, 5), []);
  const [chosen, setChosen] = useState(0);

  if (versions.length === 0) {
    return (
      <div className="vp-upd-changelog" data-changelog="">
        <p className="vp-upd-changelog-empty">No changelog available.</p>
      </div>
    );
  }
  const entry = versions[chosen];
  return (
    <div className="vp-upd-changelog" data-changelog="">
      <div className="vp-upd-tabs" role="tablist" aria-label="Changelog versions">
        {versions.map((v, i) => (
          <button
            key={v.version}
            type="button"
            role="tab"
            aria-selected={v === entry}
            data-changelog-tab={v.version}
            className={joinClasses("vp-upd-tab", v === entry && "is-chosen")}
            onClick={() => setChosen(i)}
          >
            {v.version}
          </button>
        ))}
      </div>
      <ChangelogBody entry={entry} />
    </div>
  );
}

function ChangelogBody({ entry }: { entry: ChangelogEntry }) {
  return (
    <div className="vp-upd-changelog-body" role="tabpanel" data-changelog-body="">
      <div className="vp-upd-entry-head">
        <span className="vp-upd-entry-title">{"Velloran Planner " + entry.version}</span>
        {entry.version === APP_VERSION && <span className="vp-upd-installed">Installed</span>}
        {entry.date !== null && <span className="vp-upd-entry-date">{entry.date}</span>}
      </div>
      {entry.intro !== "" && (
        <p className="vp-upd-intro">
          <InlineMarkupText text={entry.intro} />
        </p>
      )}
      {entry.sections.map((section, i) => (
        <div key={i} className="vp-upd-section">
          {section.title !== "" && <h4 className="vp-upd-section-title">{section.title}</h4>}
          <ul className="vp-upd-items">
            {section.items.map((item, j) => (
              <li key={j}>
                <InlineMarkupText text={item} />
              </li>
            ))}
          </ul>
        </div>
      ))}
    </div>
  );
}
