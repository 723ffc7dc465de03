"""End-to-end tests of updates in the real executable: the update notification names the program, installed
or not, and a click on it reaches the page; an update is checked, downloaded, installed over a copy of the
program and run by the restart.

Run under dbus-run-session with tests/e2e on PYTHONPATH (the ctest entry does)."""

import base64
import glob
import json
import os
import shutil
import subprocess
import unittest

import harness
from harness import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
ICON = os.path.join(HERE, "..", "..", "icons", "128x128.png")
# The build of VP_PROGRAM and its cmake, to install it as a user would (set by the ctest entry).
BUILD_DIR = os.environ.get("VP_BUILD_DIR", "")
CMAKE = os.environ.get("VP_CMAKE", "cmake")

POST_NOTIFICATION = """
const done = arguments[0];
window.__VP_BRIDGE__.invoke("notify_update",
  { title: "Velloran Planner 1.4.1 is available", body: "Click to open Settings > Updates." })
  .then((shown) => done({ shown }), (e) => done({ error: String(e) }));
"""


class Helper:
    """A helper process of this test; its first line of output is kept."""

    def __init__(self, args):
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.first_line = self.proc.stdout.readline().strip()

    def close(self):
        self.proc.kill()
        self.proc.wait(10)
        self.proc.stdout.close()


class Updates(harness.ProgramTest):

    def helper(self, *args):
        helper = Helper([PYTHON] + list(args))
        self.addCleanup(helper.close)
        return helper

    def notifications(self, record):
        with open(record) as f:
            return [json.loads(line) for line in f]

    def test_a_click_on_the_update_notification_brings_the_window_back_and_tells_the_page(self):
        record = os.path.join(self.home, "notifications")
        service = self.helper(os.path.join(HERE, "notification_service.py"), record, "--click-after", "500")
        self.assertEqual(service.first_line, "ready")
        # Not installed: no data folder holds the program's icon.
        system = os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
        if any(glob.glob(os.path.join(d, "icons", "hicolor", "*", "apps", "velloran-planner.*"))
               for d in system.split(":")):
            self.skipTest("the program is installed on this system")
        pid = self.drive()
        self.assertEqual(self.driver.invoke("startup_ready"), ("ok", None))
        window = wait_for(lambda: self.x.mapped(pid), 10, what="the window to show")
        self.x.unmap(window)
        wait_for(lambda: not self.x.mapped(pid), 5, what="the window to hide")

        result = self.driver.execute_async("""
const done = arguments[0];
const bridge = window.__VP_BRIDGE__;
const seen = [];
await bridge.listen("vp://open-updates", (e) => seen.push(e.payload));
const shown = await bridge.invoke("notify_update",
  { title: "Velloran Planner 1.4.1 is available", body: "Click to open Settings > Updates." });
const end = Date.now() + 10000;
while (seen.length === 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
done({ shown, seen });
""", timeout=30)
        self.assertEqual(result, {"shown": True, "seen": [None]})
        wait_for(lambda: self.x.mapped(pid), 10, what="the window to come back")
        shown = self.notifications(record)
        self.assertEqual(shown[0]["app_name"], "Velloran Planner")
        self.assertEqual(shown[0]["summary"], "Velloran Planner 1.4.1 is available")
        # The icon built into the program, written to its cache folder for the server to read.
        icon = os.path.join(self.home, "cache", "com.marvossen.velloranplanner", "velloran-planner.png")
        self.assertEqual(shown[0]["app_icon"], "file://" + icon)
        with open(icon, "rb") as f, open(ICON, "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(shown[0]["hints"], {"desktop-entry": "velloran-planner"})

    def test_the_installed_program_names_its_icon_and_desktop_entry_in_the_notification(self):
        harness.require("VP_BUILD_DIR", BUILD_DIR)
        prefix = os.path.join(self.home, "prefix")
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        record = os.path.join(self.home, "notifications")
        service = self.helper(os.path.join(HERE, "notification_service.py"), record)
        self.assertEqual(service.first_line, "ready")
        # The system's own data folders stay: GTK needs its settings schemas from there.
        self.env["XDG_DATA_DIRS"] = ":".join([os.path.join(prefix, "share"),
                                              os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"])
        self.driver = harness.WebDriver(self.env)
        self.driver.start(os.path.join(prefix, "bin", "velloran-planner"))

        self.assertEqual(self.driver.execute_async(POST_NOTIFICATION, timeout=30), {"shown": True})
        shown = self.notifications(record)
        self.assertEqual(len(shown), 1)
        self.assertEqual(shown[0]["app_name"], "Velloran Planner")
        self.assertEqual(shown[0]["app_icon"], "velloran-planner", "the icon theme's name, not a file")
        self.assertEqual(shown[0]["hints"], {"desktop-entry": "velloran-planner"})
        # The hint and the icon name what the install put in place.
        with open(os.path.join(prefix, "share", "applications", "velloran-planner.desktop")) as f:
            self.assertIn("Icon=velloran-planner\n", f.read())
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "icons", "hicolor", "128x128", "apps",
                                                    "velloran-planner.png")))
        self.assertFalse(os.path.exists(os.path.join(self.home, "cache", "com.marvossen.velloranplanner",
                                                     "velloran-planner.png")), "an installed program writes no icon")

    def test_an_update_is_installed_over_the_program_and_the_restart_runs_it(self):
        keys = os.path.join(self.home, "keys")
        www = os.path.join(self.home, "www")
        app_dir = os.path.join(self.home, "app")
        for d in (keys, www, app_dir):
            os.mkdir(d)
        pub, sec = os.path.join(keys, "update.pub"), os.path.join(keys, "update.key")
        subprocess.run(["minisign", "-G", "-W", "-p", pub, "-s", sec], check=True, stdout=subprocess.DEVNULL)
        marker = os.path.join(self.home, "new-program-ran")
        package = os.path.join(www, "velloran-planner-linux-x86_64")
        with open(package, "w") as f:
            f.write("#!/bin/sh\necho \"$0\" > '%s'\n" % marker)
        subprocess.run(["minisign", "-S", "-s", sec, "-m", package, "-t",
                        "timestamp:1772359200 version:1.4.1 platform:linux-x86_64"],
                       check=True, stdout=subprocess.DEVNULL)
        cert, key = os.path.join(keys, "cert.pem"), os.path.join(keys, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, stderr=subprocess.DEVNULL)
        server = self.helper(os.path.join(HERE, "loopback_server.py"), "--root", www, "--cert", cert, "--key", key)
        base = "https://127.0.0.1:%s/files/" % server.first_line
        with open(package + ".minisig") as f:
            signature = f.read()
        with open(os.path.join(www, "latest.json"), "w") as f:
            json.dump({"version": "1.4.1", "notes": "Faster planning.", "pub_date": "2026-03-01T10:00:00Z",
                       "platforms": {"linux-x86_64": {"url": base + "velloran-planner-linux-x86_64",
                                                      "signature": signature}}}, f)
        with open(pub, "rb") as f:
            pubkey = base64.b64encode(f.read()).decode()
        program = os.path.join(app_dir, "velloran-planner")
        shutil.copy2(harness.PROGRAM, program)
        self.env.update(VP_UPDATE_ENDPOINT=base + "latest.json", VP_UPDATE_PUBKEY=pubkey, VP_UPDATE_CA_FILE=cert)
        self.driver = harness.WebDriver(self.env)
        self.driver.start(program)

        result = self.driver.execute_async("""
const done = arguments[0];
const bridge = window.__VP_BRIDGE__;
try {
  const found = await bridge.invoke("update|check", {});
  const events = [];
  await bridge.listen("e2e://download", (e) => events.push(e.payload));
  await bridge.invoke("update|download", { rid: found.rid, event: "e2e://download" });
  await new Promise((r) => setTimeout(r, 200));
  await bridge.invoke("update|install", { rid: found.rid });
  done({ found, events });
} catch (e) { done({ error: String(e) }); }
""", timeout=60)
        self.assertNotIn("error", result)
        self.assertEqual(result["found"]["version"], "1.4.1")
        self.assertEqual(result["found"]["currentVersion"], "1.4.0")
        self.assertEqual(result["found"]["notes"], "Faster planning.")
        size = os.path.getsize(package)
        events = result["events"]
        self.assertEqual(events[0], {"kind": "started", "contentLength": size})
        self.assertEqual(sum(e["chunkLength"] for e in events if e["kind"] == "progress"), size)
        self.assertEqual(events[-1], {"kind": "finished"})
        with open(program) as f, open(package) as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(os.listdir(app_dir), ["velloran-planner"])

        # The answer may not make it back to the driver: the program is replaced right after it.
        self.driver.execute("setTimeout(() => window.__VP_BRIDGE__.invoke('process|restart'), 100); return true;")
        wait_for(lambda: os.path.exists(marker) and os.path.getsize(marker) > 0, 20, what="the new program to run")
        with open(marker) as f:
            self.assertEqual(f.read(), program + "\n")


if __name__ == "__main__":
    unittest.main()
