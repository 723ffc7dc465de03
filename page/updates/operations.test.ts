import { vi } from "vitest";
import { downloadReporting, installFakeHost, removeFakeHost } from "../test/fakeHost";
import { resetState, setState } from "../workspace/store";
import {
  checkForUpdates,
  checkForUpdatesText,
  dailyUpdateCheck,
  installFromInstallerFile,
  installUpdateAndRestart,
  noteInstalledVersion,
} from "./operations";
import { readUpdateState, writeUpdateState, type UpdateState } from "./state";
import { localDateKey } from "./version";

const EMPTY: UpdateState = { checkedOn: null, checkedAt: null, available: null, notified: null, lastSeenVersion: null };
const OFFER_141 = { rid: 7, version: "1.4.1", currentVersion: "1.4.0", notes: "Fixes.", pubDate: null };
const saved = async () => null;

beforeEach(() => {
  writeUpdateState(EMPTY);
  resetState();
});
afterEach(() => {
  removeFakeHost();
});

describe("checkForUpdates", () => {
  test("outside the host answers the browser text and leaves the state alone", async () => {
    expect(await checkForUpdates()).toEqual({ ok: false, text: "Updates can only be checked in the Windows app." });
    expect(readUpdateState()).toEqual(EMPTY);
  });

  test.each([
    ["a text", "network is down"],
    ["an error", new Error("network is down")],
  ])("a failing check (%s) reports its message and changes nothing", async (_label, failure) => {
    writeUpdateState({ available: { version: "1.4.1", notes: "" } });
    installFakeHost({
      "update|check": () => {
        throw failure;
      },
    });
    expect(await checkForUpdatesText()).toBe("Could not check for updates (network is down).");
    expect(readUpdateState()).toEqual({ ...EMPTY, available: { version: "1.4.1", notes: "" } });
  });

  test("nothing offered clears the remembered offer and stamps the time", async () => {
    writeUpdateState({ available: { version: "1.4.1", notes: "" }, checkedOn: "2026-01-01" });
    const host = installFakeHost({ "update|check": () => null });
    expect(await checkForUpdates()).toEqual({ ok: true, text: "You have the latest version." });
    const state = readUpdateState();
    expect(state.available).toBeNull();
    expect(state.checkedOn).toBe("2026-01-01");
    expect(state.checkedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(host.calls).toEqual([{ cmd: "update|check", payload: {} }]);
  });

  test("announces a version once, whatever the notification answers, and a newer one again", async () => {
    let offer = OFFER_141;
    const notifyAnswers: (() => unknown)[] = [
      () => {
        throw "no notification service";
      },
      () => false,
    ];
    const host = installFakeHost({
      "update|check": () => offer,
      notify_update: () => notifyAnswers.shift()!(),
    });
    for (let i = 0; i < 3; i++) {
      expect(await checkForUpdates()).toEqual({ ok: true, text: "Version 1.4.1 is available." });
    }
    offer = { ...OFFER_141, version: "1.4.2", notes: null as never };
    await checkForUpdates();

    expect(host.calls.filter((c) => c.cmd === "notify_update").map((c) => c.payload)).toEqual([
      { title: "Velloran Planner 1.4.1 is available", body: "Click to open Settings > Updates." },
      { title: "Velloran Planner 1.4.2 is available", body: "Click to open Settings > Updates." },
    ]);
    expect(readUpdateState()).toMatchObject({
      notified: "1.4.2",
      available: { version: "1.4.2", notes: "" },
      checkedOn: null,
    });
  });
});

describe("dailyUpdateCheck", () => {
  const noon = new Date(2026, 10, 15, 12, 0);

  test("checks once per local day and remembers the day only on success", async () => {
    let fail = true;
    const host = installFakeHost({
      "update|check": () => {
        if (fail) throw "offline";
        return null;
      },
    });
    await dailyUpdateCheck(noon);
    expect(readUpdateState().checkedOn).toBeNull();
    fail = false;
    await dailyUpdateCheck(noon);
    expect(readUpdateState().checkedOn).toBe(localDateKey(noon));
    await dailyUpdateCheck(new Date(2026, 10, 15, 23, 59));
    expect(host.commands).toEqual(["update|check", "update|check"]);
    await dailyUpdateCheck(new Date(2026, 10, 16, 0, 1));
    expect(host.commands).toHaveLength(3);
    expect(readUpdateState().checkedOn).toBe("2026-11-16");
  });

  test("drops a remembered offer that is not newer, also on a day already checked", async () => {
    const host = installFakeHost({});
    writeUpdateState({ checkedOn: localDateKey(noon), available: { version: "1.4.0", notes: "" } });
    await dailyUpdateCheck(noon);
    expect(readUpdateState().available).toBeNull();
    writeUpdateState({ available: { version: "1.4.1", notes: "" } });
    await dailyUpdateCheck(noon);
    expect(readUpdateState().available).toEqual({ version: "1.4.1", notes: "" });
    expect(host.calls).toEqual([]);
  });

  test("does nothing outside the host", async () => {
    writeUpdateState({ available: { version: "1.0.0", notes: "" } });
    await dailyUpdateCheck(noon);
    expect(readUpdateState()).toEqual({ ...EMPTY, available: { version: "1.0.0", notes: "" } });
  });
});

describe("installUpdateAndRestart", () => {
  const INSTALLING = "Installing. Velloran Planner restarts by itself…";

  test.each([
    [1000, [4, 1, 995], ["Downloading… 0%", "Downloading… 0%", "Downloading… 1%", "Downloading… 100%"]],
    [null, [10, 20], ["Downloading…", "Downloading…", "Downloading…"]],
    [0, [10], ["Downloading…", "Downloading…"]],
    [200, [1, 150, 100], ["Downloading… 0%", "Downloading… 1%", "Downloading… 76%", "Downloading… 100%"]],
  ])("total %s with chunks %j", async (total, chunks, progress) => {
    const host = installFakeHost({
      "update|check": () => OFFER_141,
      "update|download": downloadReporting(total, chunks),
      "update|install": () => null,
      "process|restart": () => null,
    });
    const statuses: string[] = [];
    await installUpdateAndRestart((text) => statuses.push(text), saved);

    expect(statuses).toEqual(["Checking…", "Downloading…", ...progress, "Saving your work…", INSTALLING]);
    expect(host.calls.map((c) => [c.cmd, c.payload])).toEqual([
      ["update|check", {}],
      ["update|download", { rid: 7, event: expect.any(String) as unknown }],
      ["update|install", { rid: 7 }],
      ["process|restart", {}],
    ]);
    const event = (host.calls[1].payload as { event: string }).event;
    expect(host.listenerCount(event)).toBe(0);
  });

  test("an offer that vanished clears the remembered one", async () => {
    writeUpdateState({ available: { version: "1.4.1", notes: "" } });
    installFakeHost({ "update|check": () => null });
    await expect(installUpdateAndRestart(() => {}, saved)).rejects.toThrow("The update is no longer available.");
    expect(readUpdateState().available).toBeNull();
  });

  test("a busy file operation stops the flow after the download, before installing", async () => {
    setState({ busy: "Copying the workspace…" });
    const host = installFakeHost({
      "update|check": () => OFFER_141,
      "update|download": downloadReporting(10, [10]),
    });
    const statuses: string[] = [];
    await expect(installUpdateAndRestart((text) => statuses.push(text))).rejects.toThrow(
      "The update was not installed because your work could not be saved: " +
        "A file operation is running. Wait for it to finish, then try again.",
    );
    expect(statuses.at(-1)).toBe("Saving your work…");
    expect(host.commands).toEqual(["update|check", "update|download"]);
  });

  test("a failing download is passed on unchanged and nothing is saved", async () => {
    installFakeHost({
      "update|check": () => OFFER_141,
      "update|download": () => {
        throw "signature mismatch";
      },
    });
    const save = vi.fn(saved);
    await expect(installUpdateAndRestart(() => {}, save)).rejects.toBe("signature mismatch");
    expect(save).not.toHaveBeenCalled();
  });
});

describe("installFromInstallerFile", () => {
  const PATH = "C:\\Downloads\\Velloran Planner_1.4.1_x64-setup.exe";

  test("hands the path to the host after saving", async () => {
    const host = installFakeHost({ install_from_file: () => null });
    await installFromInstallerFile(PATH, saved);
    expect(host.calls).toEqual([{ cmd: "install_from_file", payload: { path: PATH } }]);
  });

  test("a refused installer reaches the caller in the host's words", async () => {
    const refusal = "Choose a Velloran Planner installer (Velloran Planner_<version>_x64-setup.exe).";
    installFakeHost({
      install_from_file: () => {
        throw refusal;
      },
    });
    await expect(installFromInstallerFile("C:\\x.exe", saved)).rejects.toBe(refusal);
  });

  test("unsaved work keeps the installer from starting", async () => {
    const host = installFakeHost({ install_from_file: () => null });
    await expect(installFromInstallerFile(PATH, async () => "Saving did not finish within 8 seconds.")).rejects.toThrow(
      "The update was not installed because your work could not be saved: Saving did not finish within 8 seconds.",
    );
    expect(host.calls).toEqual([]);
  });

  test("outside the host it refuses", async () => {
    await expect(installFromInstallerFile(PATH, saved)).rejects.toThrow(
      "Installing is only available in the Windows app.",
    );
  });
});

describe("noteInstalledVersion", () => {
  test.each([
    ["first start", null, null, null, null],
    ["unchanged", "1.4.0", { version: "1.4.0", notes: "" }, null, { version: "1.4.0", notes: "" }],
    ["updated, offer installed", "1.3.6", { version: "1.4.0", notes: "" }, "1.4.0", null],
    ["updated, newer offer kept", "1.3.6", { version: "1.4.1", notes: "" }, "1.4.0", { version: "1.4.1", notes: "" }],
    ["went back", "1.5.0", null, "1.4.0", null],
  ])("%s", (_label, lastSeen, available, answer, availableAfter) => {
    writeUpdateState({ lastSeenVersion: lastSeen, available });
    expect(noteInstalledVersion()).toBe(answer);
    expect(readUpdateState()).toMatchObject({ lastSeenVersion: "1.4.0", available: availableAfter });
  });
});
