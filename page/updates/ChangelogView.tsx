import { useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { APP_VERSION } from "../model/constants";
import { joinClasses } from "../frame/joinClasses";
import { recentVersions, type ChangelogEntry } from "./changelog";
import { InlineMarkupText } from "./InlineMarkupText";
import { changelogEntries } from "./releaseNotes";
import "./updates.css";

/** The tab that a key of the tab list moves to from tab `at` of `count`, or null for other keys. */
function tabForKey(key: string, at: number, count: number): number | null {
  switch (key) {
    case "ArrowRight":
      return (at + 1) % count;
    case "ArrowLeft":
      return (at - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

/**
 * Tabs for the installed version and the ones before it, with the chosen version's notes. Only the chosen
 * tab is a Tab stop; the arrow keys, Home and End choose and focus another.
 */
export function ChangelogView() {
  const versions = useMemo(() => recentVersions(changelogEntries, APP_VERSION, 5), []);
  const [chosen, setChosen] = useState(0);
  const ids = useId();
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);

  if (versions.length === 0) {
    return (
      <div className="vp-upd-changelog" data-changelog="">
        <p className="vp-upd-changelog-empty">No changelog available.</p>
      </div>
    );
  }
  const entry = versions[chosen];
  const tabId = (i: number) => ids + "-tab-" + i;
  const panelId = ids + "-panel";

  const onKeyDown = (e: KeyboardEvent) => {
    const next = tabForKey(e.key, chosen, versions.length);
    if (next === null) return;
    e.preventDefault();
    setChosen(next);
    tabs.current[next]?.focus();
  };

  return (
    <div className="vp-upd-changelog" data-changelog="">
      <div className="vp-upd-tabs" role="tablist" aria-label="Changelog versions" onKeyDown={onKeyDown}>
        {versions.map((v, i) => (
          <button
            key={v.version}
            ref={(el) => {
              tabs.current[i] = el;
            }}
            type="button"
            role="tab"
            id={tabId(i)}
            aria-selected={v === entry}
            aria-controls={panelId}
            tabIndex={v === entry ? 0 : -1}
            data-changelog-tab={v.version}
            className={joinClasses("vp-upd-tab", v === entry && "is-chosen")}
            onClick={() => setChosen(i)}
          >
            {v.version}
          </button>
        ))}
      </div>
      <ChangelogBody entry={entry} id={panelId} labelledBy={tabId(chosen)} />
    </div>
  );
}

function ChangelogBody({ entry, id, labelledBy }: { entry: ChangelogEntry; id: string; labelledBy: string }) {
  return (
    <div
      className="vp-upd-changelog-body"
      role="tabpanel"
      id={id}
      aria-labelledby={labelledBy}
      tabIndex={0}
      data-changelog-body=""
    >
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
