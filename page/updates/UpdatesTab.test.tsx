import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { initPlatform, resetPlatform } from "../platform";
import { downloadReporting, installFakeHost, removeFakeHost } from "../test/fakeHost";
import { getState, resetState, setState } from "../workspace/store";
import { writeUpdateState, type UpdateState } from "./state";
import { UpdateChip } from "./UpdateChip";
import { UpdatesTab } from "./UpdatesTab";

const EMPTY: UpdateState = {
  checkedOn: null,
  checkedAt: null,
  available: null,
  notified: "1.4.1",
  lastSeenVersion: "1.4.0",
};
const OFFER = { rid: 3, version: "1.4.1", currentVersion: "1.4.0", notes: "", pubDate: null };
const INSTALLING = "Installing. Velloran Planner restarts by itself…";
const REFUSAL = "Choose a Velloran Planner installer (Velloran Planner_<version>_x64-setup.exe).";

/** A promise that the test settles by hand, to look at the tab while an operation runs. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function renderTab(state: Partial<UpdateState> = {}) {
  writeUpdateState({ ...EMPTY, ...state });
  render(
    <>
      <UpdateChip />
      <UpdatesTab />
    </>,
  );
}

const statusLine = () => screen.getByRole("status");
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const installButton = () => document.querySelector("[data-install-update]");
const chip = () => document.querySelector("[data-update-chip]");
const whatsNew = () => screen.queryByText(/^What's new in/);
const actionButtons = () => [button("Check for updates"), button("Install a newer version…")];

beforeEach(() => {
  resetState();
  resetPlatform();
});
afterEach(() => removeFakeHost());

test("in a browser the tab shows the version, the browser hint and the release notes", () => {
  renderTab({ available: { version: "1.4.1", notes: "x" } });
  expect(document.querySelector("[data-installed-version]")).toHaveTextContent("1.4.0");
  expect(screen.getByText("Updates are checked and installed in the Windows app.")).toBeInTheDocument();
  expect(screen.queryByRole("button", { name: "Check for updates" })).toBeNull();
  expect(screen.queryByRole("button", { name: "Install a newer version…" })).toBeNull();
  expect(installButton()).toBeNull();
  expect(screen.queryByRole("status")).toBeNull();
  expect(document.querySelector("[data-changelog]")).toBeInTheDocument();
});

describe("inside the host", () => {
  test.each([
    ["nothing remembered", null, false, false],
    ["the installed version", { version: "1.4.0", notes: "Old." }, false, false],
    ["an older version", { version: "1.3.6", notes: "Old." }, false, false],
    ["a newer version without notes", { version: "1.4.1", notes: "" }, true, false],
    ["a newer version with notes", { version: "1.4.1", notes: "Line one\n  **kept** as is" }, true, true],
  ])("%s", (_label, available, offered, box) => {
    installFakeHost({});
    renderTab({ available });
    expect(chip() !== null).toBe(offered);
    expect(installButton() !== null).toBe(offered);
    expect(whatsNew() !== null).toBe(box);
    if (offered) {
      expect(installButton()).toHaveTextContent("Install 1.4.1 and restart");
      expect(chip()).toHaveTextContent("Update 1.4.1");
      expect(chip()).toHaveAttribute("title", "Velloran Planner 1.4.1 is available");
    }
    if (box) {
      expect(whatsNew()).toHaveTextContent("What's new in 1.4.1");
      expect(whatsNew()!.nextElementSibling!.textContent).toBe("Line one\n  **kept** as is");
    }
  });

  test("the status line falls back to the last check, then to the daily hint", () => {
    installFakeHost({});
    const at = "2026-11-15T09:30:00.000Z";
    renderTab({ checkedAt: at });
    expect(statusLine()).toHaveTextContent("Last check: " + new Date(at).toLocaleString());
    act(() => writeUpdateState({ checkedAt: null }));
    expect(statusLine()).toHaveTextContent("Checked automatically once a day.");
  });

  test("a check disables the buttons, then shows its result and removes a stale offer", async () => {
    const answer = deferred<null>();
    installFakeHost({ "update|check": () => answer.promise });
    renderTab({ available: { version: "1.4.1", notes: "Fixes." } });
    await userEvent.click(button("Check for updates"));

    expect(statusLine()).toHaveTextContent("Checking…");
    for (const b of [...actionButtons(), installButton()]) expect(b).toBeDisabled();

    await act(async () => answer.resolve(null));
    expect(statusLine()).toHaveTextContent("You have the latest version.");
    expect(installButton()).toBeNull();
    expect(chip()).toBeNull();
    expect(whatsNew()).toBeNull();
    for (const b of actionButtons()) expect(b).toBeEnabled();
  });

  test("a failing check shows its text in the status line", async () => {
    installFakeHost({
      "update|check": () => {
        throw "timed out";
      },
    });
    renderTab();
    await userEvent.click(button("Check for updates"));
    expect(statusLine()).toHaveTextContent("Could not check for updates (timed out).");
    for (const b of actionButtons()) expect(b).toBeEnabled();
  });

  test("a check that finds a version shows the install button", async () => {
    installFakeHost({ "update|check": () => OFFER, notify_update: () => true });
    renderTab();
    await userEvent.click(button("Check for updates"));
    expect(statusLine()).toHaveTextContent("Version 1.4.1 is available.");
    expect(installButton()).toBeInTheDocument();
    expect(chip()).toBeInTheDocument();
  });

  test("installing shows each step and stays busy while the program restarts", async () => {
    const restart = deferred<null>();
    const host = installFakeHost({
      "update|check": () => OFFER,
      "update|download": downloadReporting(400, [100, 300]),
      "update|install": () => null,
      "process|restart": () => restart.promise,
    });
    renderTab({ available: { version: "1.4.1", notes: "" } });
    await userEvent.click(installButton()!);

    expect(statusLine()).toHaveTextContent(INSTALLING);
    expect(host.commands).toEqual(["update|check", "update|download", "update|install", "process|restart"]);
    await act(async () => restart.resolve(null));
    for (const b of [...actionButtons(), installButton()]) expect(b).toBeDisabled();
  });

  test("an offer that vanished before installing is reported and removed", async () => {
    installFakeHost({ "update|check": () => null });
    renderTab({ available: { version: "1.4.1", notes: "Fixes." } });
    await userEvent.click(installButton()!);
    expect(statusLine()).toHaveTextContent("The update is no longer available.");
    expect(installButton()).toBeNull();
    expect(chip()).toBeNull();
    for (const b of actionButtons()) expect(b).toBeEnabled();
  });

  test("a busy file operation stops the install with the save text", async () => {
    installFakeHost({ "update|check": () => OFFER, "update|download": downloadReporting(null, [5]) });
    renderTab({ available: { version: "1.4.1", notes: "" } });
    setState({ busy: "Restoring a backup…" });
    await userEvent.click(installButton()!);
    expect(statusLine()).toHaveTextContent(
      "The update was not installed because your work could not be saved: " +
        "A file operation is running. Wait for it to finish, then try again.",
    );
    expect(installButton()).toBeEnabled();
  });
});

describe("installing from a file", () => {
  const DOWNLOADS = "C:\\Users\\me\\Downloads";

  function setUp(pick: () => unknown, install: () => unknown = () => null) {
    const host = installFakeHost({
      "path|resolve_directory": ({ directory }) => (directory === "download" ? DOWNLOADS : null),
      "dialog|open": pick,
      install_from_file: install,
    });
    initPlatform();
    renderTab({ checkedAt: null });
    return host;
  }

  test("asks for one installer file, starting in the Downloads folder, and hands it over", async () => {
    const path = "C:\\Users\\me\\Downloads\\Velloran Planner_1.4.1_x64-setup.exe";
    const host = setUp(() => path);
    await userEvent.click(button("Install a newer version…"));
    expect(host.calls.slice(1)).toEqual([
      {
        cmd: "dialog|open",
        payload: {
          title: "Choose a Velloran Planner installer",
          directory: false,
          multiple: false,
          filters: [{ name: "Velloran Planner installer", extensions: ["exe"] }],
          defaultPath: DOWNLOADS,
        },
      },
      { cmd: "install_from_file", payload: { path } },
    ]);
    expect(statusLine()).toHaveTextContent(INSTALLING);
    for (const b of actionButtons()) expect(b).toBeDisabled();
  });

  test.each([
    ["a cancelled picker", () => null],
    [
      "a failing picker",
      () => {
        throw "dialog failed";
      },
    ],
  ])("%s changes nothing", async (_label, pick) => {
    const host = setUp(pick);
    await userEvent.click(button("Install a newer version…"));
    expect(statusLine()).toHaveTextContent("Checked automatically once a day.");
    for (const b of actionButtons()) expect(b).toBeEnabled();
    expect(host.commands).toEqual(["path|resolve_directory", "dialog|open"]);
  });

  test("without a Downloads folder the picker starts where the host starts it", async () => {
    const host = installFakeHost({
      "path|resolve_directory": () => {
        throw "invalid args `directory` for command `path|resolve_directory`: the folder download is not defined on this system";
      },
      "dialog|open": () => null,
    });
    initPlatform();
    renderTab();
    await userEvent.click(button("Install a newer version…"));
    expect(host.calls[1].payload).not.toHaveProperty("defaultPath");
    expect(statusLine()).toHaveTextContent("Checked automatically once a day.");
  });

  test("a refused installer shows the host's message and enables the buttons", async () => {
    setUp(
      () => "C:\\Downloads\\other.exe",
      () => {
        throw REFUSAL;
      },
    );
    await userEvent.click(button("Install a newer version…"));
    expect(statusLine()).toHaveTextContent(REFUSAL);
    for (const b of actionButtons()) expect(b).toBeEnabled();
  });
});

test("the chip opens Settings on Updates", async () => {
  installFakeHost({});
  renderTab({ available: { version: "1.5.0", notes: "" } });
  await userEvent.click(within(document.body).getByRole("button", { name: /Update 1\.5\.0/ }));
  expect(getState().settingsTab).toBe("updates");
});
