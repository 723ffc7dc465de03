import { useEffect } from "react";
import { APP_VERSION } from "../model/constants";
import { openSettings, showToast } from "../workspace/actions";
import { dailyUpdateCheck, noteInstalledVersion } from "./operations";
import { stopQuietly, updateService } from "./service";

const FIRST_CHECK_DELAY_MS = 4_000;
const CHECK_INTERVAL_MS = 6 * 60 * 60 * 1000;
const UPDATED_TOAST_MS = 9_000;

function runDailyCheck(): void {
  dailyUpdateCheck().catch(() => {});
}

/** The update schedule of the page root: post-update toast, daily checks, notification clicks. */
export function useUpdateChecks(): void {
  useEffect(() => {
    const service = updateService();
    if (!service.supported) return;

    const updatedTo = noteInstalledVersion(APP_VERSION);
    if (updatedTo !== null) {
      showToast(
        "Updated to Velloran Planner " + updatedTo + ". What's new is in Settings > Updates.",
        "success",
        UPDATED_TOAST_MS,
      );
    }

    const firstCheck = setTimeout(runDailyCheck, FIRST_CHECK_DELAY_MS);
    const everyCheck = setInterval(runDailyCheck, CHECK_INTERVAL_MS);

    let ended = false;
    let stopListening: (() => void) | null = null;
    service
      .onOpenUpdates(() => openSettings("updates"))
      .then(
        (stop) => {
          if (ended) stopQuietly(stop);
          else stopListening = stop;
        },
        () => {},
      );

    return () => {
      ended = true;
      clearTimeout(firstCheck);
      clearInterval(everyCheck);
      if (stopListening) stopQuietly(stopListening);
    };
  }, []);
}
