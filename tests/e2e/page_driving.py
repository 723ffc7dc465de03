"""Steps on the page through any W3C WebDriver (WebKitWebDriver in the program, chromedriver in Chromium):
find and click elements, read texts, collect console errors, take screenshots, and a headless Chromium
session for the page outside the program; and what the page reaches out to: the desktop's web browser and a
loopback HTTP server."""

import base64
import http.server
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import zlib

import harness
from harness import free_port, wait_for

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
SETTINGS_FOLDER = "com.marvossen.velloranplanner"
# Set it to a folder to keep the screenshots that the tests take.
SCREENSHOTS = os.environ.get("VP_E2E_SCREENSHOTS", "")

# Records console errors, uncaught exceptions, unhandled rejections and refused content from now on.
ERROR_HOOK = """
if (!window.__e2eErrors) {
  const errors = window.__e2eErrors = [];
  const original = console.error;
  console.error = (...args) => { errors.push("console.error: " + args.map(String).join(" ")); original.apply(console, args); };
  window.addEventListener("error", (e) => errors.push("error: " + (e.message || e.target?.src || e.target?.href)), true);
  window.addEventListener("unhandledrejection", (e) => errors.push("unhandled rejection: " + String(e.reason)));
  document.addEventListener("securitypolicyviolation", (e) => errors.push("refused: " + e.violatedDirective + " " + e.blockedURI));
}
"""


def remember_workspace(data_home, root):
    """A workspace folder with a data file, remembered in the settings file as the open workspace."""
    os.makedirs(root, exist_ok=True)
    stamp = "2026-03-01T09:00:00.000Z"
    with open(os.path.join(root, "velloran-planner.json"), "w") as f:
        json.dump({"format": "velloran-planner-workspace", "schemaVersion": 2, "appVersion": "1.4.0",
                   "createdAt": stamp, "updatedAt": stamp, "revision": 3, "settings": {},
                   "games": {"genshin": {"goals": []}, "hsr": {"goals": []}}, "orphanedFiles": []}, f, indent=2)
    settings = os.path.join(data_home, SETTINGS_FOLDER)
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "app-config.json"), "w") as f:
        json.dump({"configVersion": 1, "workspacePath": root, "recentWorkspaces": [root]}, f)


def browser(test):
    """Makes a recording program the desktop's web browser for the program test; answers the file it records
    addresses in."""
    record = os.path.join(test.home, "browser-opened")
    script = os.path.join(test.home, "browser.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\necho \"$1\" >> '%s'\n" % record)
    os.chmod(script, 0o700)
    apps = os.path.join(test.env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps)
    with open(os.path.join(apps, "e2e-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Browser\nExec=%s %%u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % script)
    os.makedirs(test.env["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(test.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\n"
                "x-scheme-handler/https=e2e-browser.desktop\n")
    return record


def serve(test, handler):
    """Runs a loopback HTTP server for the test; answers its address."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    test.addCleanup(server.server_close)
    test.addCleanup(server.shutdown)
    return "http://127.0.0.1:%d/" % server.server_address[1]


class QuietFiles(http.server.SimpleHTTPRequestHandler):
    """Serves a folder's files without logging each request."""

    def log_message(self, *args):
        pass


# Replaces the page's encodeURIComponent, with which the bridge encodes a command's name, so that the
# page's calls of one command are held: its `wait` part is empty or sets up the promise that held calls wait
# for, its `held` part is what a held call does.
HOLD_COMMAND = """
const encode = window.encodeURIComponent;
%(wait)swindow.encodeURIComponent = (text) => {
  if (text !== %(name)s) return encode(text);
  %(held)s
};
"""


def hold_command(name, wait=False):
    """A page script that holds the page's calls of the command back until the test lets them through. A
    held call fails, and the page goes on as after any failed call, until the test sets
    window.__e2eLetThrough = true. With `wait`, a held call waits instead: window.__e2eHeld tells that one
    came, and window.__e2eLetThrough() lets it go on."""
    if wait:
        return HOLD_COMMAND % {
            "name": json.dumps(name),
            "wait": "let letThrough;\nconst held = new Promise((resolve) => { letThrough = resolve; });\n"
                    "window.__e2eLetThrough = () => letThrough();\n",
            "held": "window.__e2eHeld = true;\n  return held.then(() => encode(text));"}
    return HOLD_COMMAND % {
        "name": json.dumps(name), "wait": "",
        "held": 'if (window.__e2eLetThrough) return encode(text);\n  throw new TypeError("held by the test");'}


def find(driver, css):
    """The element's WebDriver reference, or None. A selector that starts with "//" is an XPath."""
    using = "xpath" if css.startswith("//") else "css selector"
    found = driver._call("POST", "/session/%s/elements" % driver.session, {"using": using, "value": css})
    return next(iter(found[0].values())) if found else None  # {web element identifier: reference}


def click(driver, css, timeout=10):
    """Clicks the element, as the user would, once it is there."""
    element = wait_for(lambda: find(driver, css), timeout, what=css)
    driver._call("POST", "/session/%s/element/%s/click" % (driver.session, element), {})


def texts(driver, css):
    """The text of every element that matches the CSS selector."""
    return driver.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);", css)


def text(driver, css):
    """The text of the first element that matches, or None."""
    found = texts(driver, css)
    return found[0] if found else None


def wait_text(driver, css, expected, timeout=10):
    seen = [None]

    def shows():
        seen[0] = text(driver, css)
        return seen[0] == expected
    try:
        wait_for(shows, timeout)
    except AssertionError:
        raise AssertionError("%s shows %r, not %r" % (css, seen[0], expected)) from None


TAB, SHIFT, ESCAPE = "\ue004", "\ue008", "\ue00c"


def press_keys(driver, *keys):
    """Presses the keys together, as WebDriver key actions (real key events in the page), then lets go."""
    downs = [{"type": "keyDown", "value": k} for k in keys]
    ups = [{"type": "keyUp", "value": k} for k in reversed(keys)]
    driver._call("POST", "/session/%s/actions" % driver.session,
                 {"actions": [{"type": "key", "id": "keyboard", "actions": downs + ups}]})


def press_escape(driver):
    press_keys(driver, ESCAPE)


def errors(driver):
    return driver.execute("return window.__e2eErrors || ['the error hook is missing'];")


def keep_screenshot(png, name):
    if not png.startswith(b"\x89PNG"):
        raise AssertionError("the screenshot is not a PNG image")
    if SCREENSHOTS:
        os.makedirs(SCREENSHOTS, exist_ok=True)
        with open(os.path.join(SCREENSHOTS, name + ".png"), "wb") as f:
            f.write(png)


def screenshot(driver, name):
    """Takes a screenshot of the page in the browser once it has painted; keeps it when VP_E2E_SCREENSHOTS
    names a folder."""
    driver.execute_async("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));")
    keep_screenshot(base64.b64decode(driver._call("GET", "/session/%s/screenshot" % driver.session, None)), name)


def window_screenshot(x11, window, name):
    """Takes a screenshot of the program's window as the X server shows it, as PNG; kept like screenshot's."""
    g = window.get_geometry()
    data = window.get_image(0, 0, g.width, g.height, harness.X.ZPixmap, 0xFFFFFFFF).data  # blue, green, red, x
    rgb = bytearray(g.width * g.height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
    stride = g.width * 3
    rows = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(g.height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    keep_screenshot(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", g.width, g.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""), name)


class Chromium(harness.WebDriver):
    """A chromedriver with one headless Chromium session of a fresh profile; `before_page` runs in every
    document before the page's own scripts."""

    def __init__(self, before_page=""):
        self.profile = tempfile.mkdtemp(prefix="vp-e2e-chromium-")
        self.port = free_port()
        self.proc = subprocess.Popen([CHROMEDRIVER, "--port=%d" % self.port],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = "http://127.0.0.1:%d" % self.port
        self.program = None
        self.session = None
        wait_for(self._ready, 20, what="chromedriver")
        args = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--window-size=1440,900", "--user-data-dir=" + self.profile]
        value = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "goog:chromeOptions": {"binary": CHROMIUM, "args": args}}}})
        self.session = value["sessionId"]
        if before_page:
            self._call("POST", "/session/%s/goog/cdp/execute" % self.session, {
                "cmd": "Page.addScriptToEvaluateOnNewDocument", "params": {"source": before_page}})

    def close(self):
        super().close()
        shutil.rmtree(self.profile, ignore_errors=True)
