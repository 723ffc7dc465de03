import { Button } from "../frame/Button";
import { openSettings } from "../workspace/actions";
import { newerAvailable, useUpdateState } from "./state";
import "./updates.css";

/** The header's hint that a newer version is waiting; opens the Updates tab. */
export function UpdateChip() {
  const newer = newerAvailable(useUpdateState());
  if (!newer) return null;
  return (
    <Button
      variant="outline"
      size="sm"
      className="vp-upd-chip"
      data-update-chip=""
      title={"Velloran Planner " + newer.version + " is available"}
      onClick={() => openSettings("updates")}
    >
      <span className="vp-upd-chip-dot" aria-hidden="true" />
      {"Update " + newer.version}
    </Button>
  );
}
