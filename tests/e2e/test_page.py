"""End-to-end tests of the page: in the real executable under Xvfb (boot, first-run screen, Settings and the
Updates tab, an update found on a loopback server, its notification, install and restart), and outside the
program in headless Chromium (the Updates tab for the browser, no update schedule)."""

import base64
import functools
import http.server
import json
import os
import platform
import shutil
import subprocess
import time
import unittest

import harness
import page_driving
from harness import WEB_VIEW_BACKGROUND, wait_for
from page_driving import (QuietFiles, click, errors, find, remember_workspace, screenshot, serve, text, texts,
                          wait_text, window_screenshot)

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
PAGE_DIST = os.environ.get("VP_PAGE_DIST", "")
PLATFORM = "linux-" + platform.machine()
PACKAGE = "velloran-planner-" + PLATFORM
RECENT_VERSIONS = ["1.4.0", "1.3.6", "1.3.5", "1.3.4", "1.3.3"]
INSTALLING = "Installing. Velloran Planner restarts by itself…"
UPDATES_TAB_BUTTONS = "[data-updates-tab] > * button:not([role=tab])"

# Records every text of the update status line from now on.
RECORD_STATUS = """
const status = document.querySelector("[data-update-status]");
const seen = window.__e2eStatuses = [status.textContent];
new MutationObserver(() => { if (seen[seen.length - 1] !== status.textContent) seen.push(status.textContent); })
  .observe(status, { childList: true, characterData: true, subtree: true });
"""

# Holds the program's restart back until the test lets it through, so that the page can still be read: the
# bridge waits for a promise of the command's name from the page's encodeURIComponent.
HOLD_RESTART = page_driving.hold_command("process|restart", wait=True)


class Helper:
    """A helper process of the test; its first line of output is kept, its input stays open."""

    def __init__(self, args):
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.first_line = self.proc.stdout.readline().strip()

    def tell(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def close(self):
        self.proc.kill()
        self.proc.wait(10)
        self.proc.stdin.close()
        self.proc.stdout.close()


class ReleaseFiles(http.server.BaseHTTPRequestHandler):
    """Serves the files of `root`; a little slowly, so that the page shows each step of checking and
    downloading for a moment: the manifest after 0.1 s, a package in ten parts 40 ms apart."""

    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def do_GET(self):
        try:
            with open(os.path.join(self.root, os.path.basename(self.path)), "rb") as f:
                data = f.read()
        except OSError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        parts = 10 if self.path.endswith(PACKAGE) else 1
        step = -(-len(data) // parts)
        for i in range(0, len(data), step):
            time.sleep(0.04 if parts > 1 else 0.1)
            self.wfile.write(data[i:i + step])
            self.wfile.flush()


class UpdateServer:
    """Releases on a loopback HTTP server, signed with a key of the test's own."""

    def __init__(self, test, folder):
        self.www = os.path.join(folder, "www")
        os.makedirs(self.www)
        self.pub, self.sec = os.path.join(folder, "update.pub"), os.path.join(folder, "update.key")
        subprocess.run(["minisign", "-G", "-W", "-p", self.pub, "-s", self.sec], check=True, stdout=subprocess.DEVNULL)
        self.base = serve(test, type("Files", (ReleaseFiles,), {"root": self.www}))

    def env(self):
        with open(self.pub, "rb") as f:
            return {"VP_UPDATE_ENDPOINT": self.base + "latest.json", "VP_UPDATE_ALLOW_HTTP": "1",
                    "VP_UPDATE_PUBKEY": base64.b64encode(f.read()).decode()}

    def publish(self, version, notes="", package=None):
        """Makes `version` the latest release; with `package` (bytes), its signed package for this platform."""
        manifest = {"version": version, "notes": notes, "pub_date": "2026-03-01T10:00:00Z", "platforms": {}}
        if package is not None:
            path = os.path.join(self.www, PACKAGE)
            with open(path, "wb") as f:
                f.write(package)
            subprocess.run(["minisign", "-S", "-s", self.sec, "-m", path, "-t",
                            "timestamp:1772359200 version:%s platform:%s" % (version, PLATFORM)],
                           check=True, stdout=subprocess.DEVNULL)
            with open(path + ".minisig") as f:
                manifest["platforms"][PLATFORM] = {"url": self.base + PACKAGE, "signature": f.read()}
        part = os.path.join(self.www, "latest.json.part")
        with open(part, "w") as f:
            json.dump(manifest, f)
        os.replace(part, os.path.join(self.www, "latest.json"))


class InHost(harness.ProgramTest):
    """The page in the program. Errors are watched from the moment WebDriver has the page, which is while
    it boots; WebKitWebDriver has no way to run a script before the page's own."""

    def start(self, program=None):
        """Starts the program, watches the page for errors and waits for its window; answers its process id."""
        if self.driver is None:
            self.driver = harness.WebDriver(self.env)
        pid = self.driver.start(program or harness.PROGRAM)
        self.driver.execute(page_driving.ERROR_HOOK)
        wait_for(lambda: self.x.mapped(pid), 15, what="the window to show")
        return pid

    def test_without_settings_the_first_run_screen_shows(self):
        pid = self.start()
        d = self.driver
        wait_text(d, ".screen h1", "Welcome to Velloran Planner")
        self.assertIsNotNone(find(d, "//button[normalize-space()='Choose folder']"))
        self.assertIsNone(find(d, "header"))
        # The window shows the page, not only the web view's background.
        window = self.x.mapped(pid)
        wait_for(lambda: self.x.pixel(window, 720, 450) != WEB_VIEW_BACKGROUND, 15, what="the page to paint")
        window_screenshot(self.x, window, "first-run")
        self.assertEqual(errors(d), [])

    def test_an_update_is_found_announced_installed_and_run(self):
        root = os.path.join(self.home, "My Plans")
        remember_workspace(self.env["XDG_DATA_HOME"], root)
        server = UpdateServer(self, os.path.join(self.home, "updates"))
        server.publish("1.4.0")  # the daily check finds nothing until the test publishes 1.4.1
        record = os.path.join(self.home, "notifications")
        notifications = Helper([PYTHON, os.path.join(HERE, "notification_clicker.py"), record])
        self.addCleanup(notifications.close)
        self.assertEqual(notifications.first_line, "ready")
        # The program runs from a copy, which the install replaces.
        app_dir = os.path.join(self.home, "app")
        os.mkdir(app_dir)
        program = os.path.join(app_dir, "velloran-planner")
        shutil.copy2(harness.PROGRAM, program)
        self.env.update(server.env())

        pid = self.start(program)
        d = self.driver
        # The remembered workspace opens.
        wait_text(d, "header .app-workspace", "My Plans")
        self.assertIsNone(find(d, "[data-update-chip]"))

        # Settings > Updates: the installed version and the release notes of the last five versions.
        click(d, "header button[aria-label=Settings]")
        click(d, "[data-settings-tab=updates]")
        wait_text(d, "[data-installed-version]", "1.4.0")
        self.assertEqual(texts(d, "[data-changelog-tab]"), RECENT_VERSIONS)
        self.assertEqual(text(d, "[data-changelog-tab][aria-selected=true]"), "1.4.0")
        self.assertIn("Velloran Planner 1.4.0Installed2026-11-15", text(d, "[data-changelog-body]"))
        status = text(d, "[data-update-status]")
        self.assertTrue(status == "Checked automatically once a day." or status.startswith("Last check: "), status)
        self.assertIsNone(find(d, "[data-install-update]"))

        # A check finds 1.4.1: the chip, the install button and the release text show, and it is announced.
        server.publish("1.4.1", "Faster planning.\n**Bold** marks stay  as written.", b"#!/bin/sh\necho \"$0\" > '"
                       + os.path.join(self.home, "new-program-ran").encode() + b"'\nexit 0\n" + b"#" * 300000 + b"\n")
        click(d, "//button[normalize-space()='Check for updates']")
        wait_text(d, "[data-update-status]", "Version 1.4.1 is available.")
        self.assertEqual(text(d, "[data-install-update]"), "Install 1.4.1 and restart")
        self.assertEqual(texts(d, ".vp-upd-whatsnew > *"),
                         ["What's new in 1.4.1", "Faster planning.\n**Bold** marks stay  as written."])
        self.assertEqual(text(d, "header [data-update-chip]"), "Update 1.4.1")
        self.assertEqual(d.execute("return document.querySelector('[data-update-chip]').title"),
                         "Velloran Planner 1.4.1 is available")
        with open(record) as f:
            shown = json.loads(f.readline())
        self.assertEqual((shown["summary"], shown["body"]),
                         ("Velloran Planner 1.4.1 is available", "Click to open Settings > Updates."))
        window_screenshot(self.x, self.x.mapped(pid), "update-found")

        # A click on the notification, and one on the chip, open the Updates tab.
        for opener in (lambda: notifications.tell("click"), lambda: click(d, "[data-update-chip]")):
            page_driving.press_escape(d)
            wait_for(lambda: find(d, "[role=dialog]") is None, 5, what="the dialog to close")
            opener()
            wait_for(lambda: find(d, "[data-updates-tab] [data-install-update]"), 10, what="the Updates tab")
            self.assertEqual(text(d, "[data-settings-tab][aria-current=page]"), "Updates")

        # Install: download with a percentage, save, install over the copy, restart.
        d.execute(RECORD_STATUS + HOLD_RESTART)
        click(d, "[data-install-update]")
        wait_for(lambda: d.execute("return window.__e2eHeld === true"), 30, what="the restart")
        # Quick steps may reach the page's text together, so not every one is seen; the server's pauses make
        # checking and each part of the download last long enough.
        statuses = d.execute("return window.__e2eStatuses")
        self.assertEqual(statuses[1], "Checking…", statuses)
        self.assertEqual(statuses[-1], INSTALLING, statuses)
        self.assertNotIn("Saving your work…", statuses[:-2], "saved before the download ended")
        downloading = [s for s in statuses[2:-1] if s != "Saving your work…"]
        self.assertTrue(all(s.startswith("Downloading…") for s in downloading), statuses)
        percents = [int(s[len("Downloading… "):-1]) for s in downloading if s.endswith("%")]
        self.assertGreaterEqual(len(set(percents)), 3, statuses)
        self.assertEqual(percents, sorted(percents), statuses)
        self.assertLessEqual(percents[-1], 100, statuses)
        self.assertEqual(d.execute("return [...document.querySelectorAll(arguments[0])].map((b) => b.disabled)",
                                   UPDATES_TAB_BUTTONS), [True, True, True], "the buttons while installing")
        with open(program, "rb") as f, open(os.path.join(server.www, PACKAGE), "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(os.listdir(app_dir), ["velloran-planner"])
        self.assertEqual(errors(d), [])

        # The answer may not make it back to the driver once the program is replaced, so it lets go later.
        d.execute("setTimeout(() => window.__e2eLetThrough(), 200); return true;")
        marker = os.path.join(self.home, "new-program-ran")
        wait_for(lambda: os.path.exists(marker) and os.path.getsize(marker) > 0, 20, what="the new program to run")
        with open(marker) as f:
            self.assertEqual(f.read(), program + "\n")


    def test_the_settings_dialog_keeps_the_keyboard_inside_and_gives_it_back(self):
        remember_workspace(self.env["XDG_DATA_HOME"], os.path.join(self.home, "My Plans"))
        self.start()
        d = self.driver
        wait_text(d, "header .app-workspace", "My Plans")
        click(d, "header button[aria-label=Settings]")
        wait_for(lambda: find(d, "[role=dialog]"), 5, what="the dialog")
        # Where the focus is: inside the dialog or on the page behind it, and the control's name.
        focus = """
const a = document.activeElement;
if (!a || a === document.body) return "nowhere";
const name = a.getAttribute("role") === "dialog" ? "itself" : a.getAttribute("aria-label") || a.textContent.trim();
return (a.closest("[role=dialog]") ? "dialog: " : "page: ") + name;
"""
        self.assertEqual(d.execute(focus), "dialog: itself", "the dialog has the focus when it opens")

        seen = []
        for _ in range(13):
            page_driving.press_keys(d, page_driving.TAB)
            seen.append(d.execute(focus))
        self.assertEqual(seen[:7], ["dialog: Close", "dialog: General", "dialog: Data & Storage", "dialog: Updates",
                                    "dialog: About", "dialog: Open folder", "dialog: Close"], "Tab from the last")
        self.assertEqual(seen[7:], seen[1:7], "round again")
        page_driving.press_keys(d, page_driving.SHIFT, page_driving.TAB)
        self.assertEqual(d.execute(focus), "dialog: Open folder", "Shift+Tab from the first goes to the last")

        page_driving.press_escape(d)
        wait_for(lambda: find(d, "[role=dialog]") is None, 5, what="the dialog to close")
        self.assertEqual(d.execute(focus), "page: Settings", "the focus is back on what opened the dialog")
        self.assertEqual(errors(d), [])


    def picker_over(self, pid, title):
        """The picker that the page opened over its window, once it shows."""
        main = self.x.mapped(pid)
        picker = wait_for(lambda: self.x.mapped(pid, exclude=[main]), 10, what="the picker")
        self.assertEqual(picker.get_wm_name(), title)
        return picker

    def test_the_folder_picker_starts_beside_the_workspace_that_could_not_be_opened(self):
        plans = os.path.join(self.home, "Plans")
        os.mkdir(plans)
        remember_workspace(self.env["XDG_DATA_HOME"], os.path.join(plans, "Old"))
        shutil.rmtree(os.path.join(plans, "Old"))
        pid = self.start()
        d = self.driver
        wait_text(d, ".screen h1", "The workspace could not be opened")
        click(d, "//button[normalize-space()='Choose another folder']")
        # Enter takes the folder the picker shows: the gone workspace's parent becomes the workspace.
        self.press_key(self.picker_over(pid, "Choose a workspace folder"), "Return")
        wait_text(d, "header .app-workspace", "Plans")
        self.assertTrue(os.path.exists(os.path.join(plans, "velloran-planner.json")))
        self.assertEqual(errors(d), [])

    def test_the_installer_picker_starts_in_the_downloads_folder(self):
        remember_workspace(self.env["XDG_DATA_HOME"], os.path.join(self.home, "My Plans"))
        downloads = os.path.join(self.home, "Downloads")
        os.mkdir(downloads)
        with open(os.path.join(downloads, "velloran-setup.exe"), "w") as f:
            f.write("not a program")  # it cannot run: nothing is installed
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        pid = self.start()
        d = self.driver
        wait_text(d, "header .app-workspace", "My Plans")
        click(d, "header button[aria-label=Settings]")
        click(d, "[data-settings-tab=updates]")
        click(d, "//button[normalize-space()='Install a newer version…']")
        # The name alone finds the file: the picker shows the Downloads folder.
        picker = self.picker_over(pid, "Choose a Velloran Planner installer")
        self.type_text(picker, "velloran-setup.exe")
        time.sleep(0.5)  # the picker's location entry completes the name as it comes
        self.press_key(picker, "Return")
        wait_text(d, "[data-update-status]", "The installer could not be started: Permission denied (os error 13)")
        self.assertEqual(errors(d), [])


# In the browser: records timers and requests of the page, from before its own scripts.
RECORD_TIMERS_AND_REQUESTS = """
window.__e2eTimers = [];
window.__e2eRequests = [];
for (const name of ["setTimeout", "setInterval"]) {
  const original = window[name];
  window[name] = function (handler, delay, ...rest) {
    window.__e2eTimers.push([name, delay]);
    return original.call(this, handler, delay, ...rest);
  };
}
const realFetch = window.fetch;
window.fetch = function (url, init) { window.__e2eRequests.push(String(url)); return realFetch.call(this, url, init); };
"""


class OutsideHost(unittest.TestCase):
    """The built page served by a static server and opened in headless Chromium."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        harness.require("VP_PAGE_DIST", PAGE_DIST)

    def setUp(self):
        self.url = serve(self, functools.partial(QuietFiles, directory=PAGE_DIST))
        self.browser = page_driving.Chromium(before_page=page_driving.ERROR_HOOK + RECORD_TIMERS_AND_REQUESTS)
        self.addCleanup(self.browser.close)

    def test_the_updates_tab_sends_to_the_windows_app_and_no_schedule_runs(self):
        d = self.browser
        d.navigate(self.url)
        wait_text(d, ".screen h1", "Welcome to Velloran Planner")
        click(d, "//button[normalize-space()='Choose folder']")  # the browser's preview workspace
        click(d, "header button[aria-label=Settings]")
        click(d, "[data-settings-tab=updates]")
        wait_text(d, "[data-installed-version]", "1.4.0")
        self.assertIsNotNone(find(d, "//p[normalize-space()='Updates are checked and installed in the Windows app.']"))
        for control in ("//button[normalize-space()='Check for updates']", "[data-update-status]",
                        "[data-install-update]", "[data-update-chip]"):
            self.assertIsNone(find(d, control), control)
        self.assertEqual(texts(d, "[data-changelog-tab]"), RECENT_VERSIONS)
        screenshot(d, "updates-in-browser")

        self.assertEqual(d.execute("return localStorage.getItem('vp.updates')"), None)
        delays = [delay for _, delay in d.execute("return window.__e2eTimers")]
        self.assertNotIn(4000, delays)
        self.assertNotIn(6 * 60 * 60 * 1000, delays)
        self.assertEqual(d.execute("return window.__e2eRequests"), [])
        self.assertEqual(errors(d), [])


if __name__ == "__main__":
    unittest.main()
