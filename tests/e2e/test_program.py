"""End-to-end tests of the real executable: its window, the start-up handshake, the command channel, the
built-in page's addresses, local storage and the exit code."""

import json
import os
import signal
import subprocess
import time
import unittest

import harness
import page_driving
from harness import SCREEN_H, SCREEN_W, WEB_VIEW_BACKGROUND, wait_for

WIDTH, HEIGHT = 1440, 900
MIN_WIDTH, MIN_HEIGHT = 1200, 720

# Holds back the page's startup_ready calls (they fail and the page retries) until the test lets them
# through.
HOLD_PAGE_HANDSHAKE = page_driving.hold_command("startup_ready")


def resident(pid, field):
    """A size of /proc/PID/status in bytes: VmRSS (resident now) or VmHWM (its peak)."""
    with open("/proc/%d/status" % pid) as f:
        line = next(line for line in f if line.startswith(field + ":"))
    return int(line.split()[1]) * 1024


def zombies_of(pid):
    """The children of the process that have ended and were not reaped."""
    found = []
    for child in harness.children(pid):
        try:
            with open("/proc/%d/stat" % child) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    found.append(child)
        except OSError:
            pass
    return found


def start_held(test, record_exit=False):
    """Starts the program with the page's handshake held back; answers (pid, map watcher)."""
    for _ in range(3):
        watcher = test.watch_maps()
        pid = test.drive(record_exit)
        test.driver.execute(HOLD_PAGE_HANDSHAKE)
        time.sleep(0.3)  # a call the page had sent before the hold lands meanwhile
        if not test.x.mapped(pid):
            return pid, watcher
        # The page had reported ready before the hold was in place: start again.
        test.driver.stop()
    test.fail("the page's handshake always came before the test could hold it back")


class Window(harness.ProgramTest):

    def test_hidden_until_startup_ready_then_centred_once(self):
        pid, watcher = start_held(self)
        time.sleep(1.5)  # the page keeps trying meanwhile
        self.assertIsNone(self.x.mapped(pid), "the window showed before startup_ready")
        self.assertEqual(watcher.maps_of(pid), [])

        self.driver.execute("window.__e2eLetThrough = true;")
        self.assertEqual(self.driver.invoke("startup_ready"), ("ok", None))
        window = wait_for(lambda: self.x.mapped(pid), 10, what="the window to show")
        self.assertEqual(self.x.geometry(window),
                         ((SCREEN_W - WIDTH) // 2, (SCREEN_H - HEIGHT) // 2, WIDTH, HEIGHT))
        self.assertEqual(self.x.min_size(window), (MIN_WIDTH, MIN_HEIGHT))
        self.assertIsNotNone(self.x.icon_size(window), "the window has no icon")
        self.assertEqual(self.driver.execute("return document.title"), "Velloran Planner")

        # Hidden again from outside, a second startup_ready leaves it hidden.
        self.x.unmap(window)
        wait_for(lambda: not self.x.mapped(pid), 5, what="the window to hide")
        self.assertEqual(self.driver.invoke("startup_ready"), ("ok", None))
        time.sleep(0.5)
        self.assertIsNone(self.x.mapped(pid), "a second startup_ready showed the window again")
        self.assertEqual(len(watcher.maps_of(pid)), 1)

    def test_a_page_that_never_reports_ready_is_asked_about_and_cancel_ends_with_exit_code_1(self):
        pid, _ = start_held(self, record_exit=True)
        # The start-up watchdog asks after 20 seconds, in a message box of its own.
        box = wait_for(lambda: next((w for w in self.x.toplevels(pid) if w.get_wm_name() == "Velloran Planner startup"
                                     and self.x.mapped_window(w)), None), 40, interval=0.2,
                       what="the start-up question")
        self.assertIsNone(self.x.mapped(pid, exclude=[box]), "the main window showed")
        self.assertIsNone(box.get_wm_transient_for(), "the box has an owner window")
        # The information icon (48 px) beside the text, above the buttons: taller than a line of text.
        width, height = box.get_geometry().width, box.get_geometry().height
        wait_for(lambda: self.x.tallest_mark(box, width // 3, height - 50) >= 40, 5, what="the box's icon")
        self.x.request_close(box)  # closing the box counts as Cancel
        self.assertEqual(self.exit_status(), 1)

    def test_the_first_frame_the_window_shows_is_the_painted_page(self):
        # A row through the first-run card, and one through the header of a remembered workspace.
        for case, y in (("first-run screen", 400), ("remembered workspace", 26)):
            with self.subTest(case=case):
                if case == "remembered workspace":
                    page_driving.remember_workspace(self.env["XDG_DATA_HOME"], os.path.join(self.home, "Plans"))
                proc, window_id, first = harness.first_painted_row(
                    self.xvfb.name, lambda: subprocess.Popen([harness.PROGRAM], env=self.env,
                                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), y)
                try:
                    # What the page shows once everything has settled, its own frames long since drawn.
                    time.sleep(2)
                    settled = self.x.row(window_id, y)
                    same = sum(a == b for a, b in zip(first, settled))
                    self.assertGreater(same, 0.98 * len(settled),
                                       "the window first showed something else than the page: %s" % first[:8])
                    self.assertGreater(sum(p != WEB_VIEW_BACKGROUND for p in settled), 0.5 * len(settled),
                                       "the row does not cross the page's own colours")
                finally:
                    proc.terminate()
                    proc.wait(10)

    def test_keys_reach_the_page_as_soon_as_the_window_shows(self):
        pid, window = self.shown()
        self.press_key(window, "Tab")
        self.assertEqual(self.driver.execute("return document.activeElement.textContent"), "Choose folder")

    def test_on_a_hidpi_screen_the_page_renders_at_the_screens_scale(self):
        self.use_screen(3840, 2160)  # room for 1,440 x 900 logical pixels at scale 2
        self.env["GDK_SCALE"] = "2"
        pid, window = self.shown()
        self.assertEqual(self.driver.invoke("window|scale_factor"), ("ok", 2))
        self.assertEqual(self.driver.execute("return window.devicePixelRatio"), 2)
        self.assertEqual(self.x.geometry(window)[2:], (2 * WIDTH, 2 * HEIGHT))
        self.assertEqual(self.driver.execute("return [window.innerWidth, window.innerHeight]"), [WIDTH, HEIGHT])

    def test_files_dropped_on_the_window_reach_the_page_as_a_web_drop(self):
        pid, window = self.shown()
        plan = os.path.join(self.home, "plan.json")
        with open(plan, "w") as f:
            f.write("{}")
        address = self.driver.execute("return location.href")

        # A page that takes no drops is not left for the dropped file.
        harness.drop_files(self.xvfb.name, window, WIDTH // 2, HEIGHT // 2, ["file://" + plan])
        time.sleep(1)
        self.assertEqual(self.driver.execute("return location.href"), address)

        self.driver.execute("""
            window.__drops = [];
            document.addEventListener("dragover", (e) => e.preventDefault());
            document.addEventListener("drop", (e) => {
              e.preventDefault();
              window.__drops.push([...e.dataTransfer.types]);
            });""")
        self.assertTrue(harness.drop_files(self.xvfb.name, window, WIDTH // 2, HEIGHT // 2, ["file://" + plan]))
        wait_for(lambda: self.driver.execute("return window.__drops.length") > 0, 10, what="the page's drop event")
        self.assertIn("text/uri-list", self.driver.execute("return window.__drops[0]"))
        self.assertEqual(self.driver.execute("return location.href"), address)

    def test_cannot_be_made_smaller_than_the_minimum(self):
        pid = self.drive()
        self.assertEqual(self.driver.invoke("startup_ready"), ("ok", None))
        window = wait_for(lambda: self.x.mapped(pid), 10, what="the window to show")
        self.x.resize(window, 800, 600)
        wait_for(lambda: self.x.geometry(window)[2:] == (MIN_WIDTH, MIN_HEIGHT), 5, what="the minimum size")
        time.sleep(0.3)
        self.assertEqual(self.x.geometry(window)[2:], (MIN_WIDTH, MIN_HEIGHT))
        self.x.resize(window, 1300, 800)
        wait_for(lambda: self.x.geometry(window)[2:] == (1300, 800), 5, what="a larger size")

    def test_close_request_ends_with_exit_code_0_and_local_storage_survives(self):
        pid = self.drive(record_exit=True)
        value = self.driver.execute(
            "const v = crypto.randomUUID(); localStorage.setItem('vp.e2e', v);"
            "return [v, typeof crypto.subtle.digest];")
        self.assertEqual(value[1], "function")
        self.assertEqual(self.driver.invoke("startup_ready"), ("ok", None))
        window = wait_for(lambda: self.x.mapped(pid), 10, what="the window to show")
        self.x.request_close(window)
        self.assertEqual(self.exit_status(), 0)

        self.restart_driver()
        self.drive()
        self.assertEqual(self.driver.execute("return localStorage.getItem('vp.e2e')"), value[0])
        data = os.path.join(self.env["XDG_DATA_HOME"], "com.marvossen.velloranplanner", "webview")
        self.assertTrue(os.path.isdir(data), "the web view's data lives under the per-user data folder")

    def test_restart_runs_the_program_anew_in_the_same_process(self):
        watcher = self.watch_maps()
        pid = self.drive(record_exit=True)
        self.assertEqual(self.driver.invoke("startup_ready"), ("ok", None))
        wait_for(lambda: self.x.mapped(pid), 10, what="the window to show")
        self.assertEqual(len(watcher.maps_of(pid)), 1)
        # The answer may not make it back to the driver: the program is replaced right after it.
        self.driver.execute("setTimeout(() => window.__VP_BRIDGE__.invoke('process|restart'), 100); return true;")
        # The new run's page reports ready by itself.
        wait_for(lambda: len(watcher.maps_of(pid)) == 2, 20, what="the restarted program's window")
        second = wait_for(lambda: self.x.mapped(pid), 10, what="the restarted program's window")
        self.assertFalse(os.path.exists(self.exit_file), "the process ended instead of starting anew")
        # The run before's web processes end with it, and the new run reaps them.
        wait_for(lambda: not zombies_of(pid), 10, what="the run before's children to be reaped")
        self.x.request_close(second)
        self.assertEqual(self.exit_status(), 0)

    def test_the_installer_hand_over_ends_the_program_with_exit_code_0(self):
        marker = os.path.join(self.home, "installer-ran")
        installer = os.path.join(self.home, "velloran-planner_9.9.9_x64-setup.exe")
        # Records its arguments and the descriptors it was given (the listing's own is closed when read).
        with open(installer, "w") as f:
            f.write("#!/usr/bin/python3\nimport json, os, sys\n"
                    "fds = [int(n) for n in os.listdir('/proc/self/fd')]\n"
                    "open_fds = {n: os.readlink('/proc/self/fd/%%d' %% n) for n in fds if os.path.exists('/proc/self/fd/%%d' %% n)}\n"
                    "with open(%r + '.part', 'w') as out: json.dump([sys.argv[1:], open_fds], out)\n"
                    "os.rename(%r + '.part', %r)\n" % (marker, marker, marker))
        os.chmod(installer, 0o700)
        self.drive(record_exit=True)
        self.assertEqual(self.driver.invoke("install_from_file", {"path": installer}), ("ok", None))
        # The exit is asked for from a thread of its own, 400 ms later.
        self.assertEqual(self.exit_status(), 0)
        wait_for(lambda: os.path.exists(marker), 10, what="the installer to run")
        with open(marker) as f:
            args, fds = json.load(f)
        self.assertEqual(args, ["/P", "/R", "/UPDATE"])
        self.assertEqual(sorted(fds), ["0", "1", "2"], "the installer got descriptors of the program's: %s" % fds)

    def test_no_display_is_a_fatal_build_failure(self):
        env = dict(self.env)
        env.pop("DISPLAY")
        done = self.launch(env)
        _, err = done.communicate(timeout=30)
        self.assertEqual(done.returncode, -signal.SIGABRT)
        self.assertTrue(err.decode().startswith("error while running Velloran Planner: "), err)


# Calls a command through the bridge with headers of the caller's own, which take the place of the bridge's
# (a lying x-body-length, say); answers ["ok", value] or ["error", text].
SEND = """
const send = (cmd, body, headers) => window.__VP_BRIDGE__.invoke(cmd, body, { headers })
  .then((value) => ["ok", value], (text) => ["error", text]);
"""


class Channel(harness.ProgramTest):
    def workspace(self):
        root = os.path.join(self.home, "ws")
        os.mkdir(root)
        return root

    def test_unknown_names_and_argument_errors_fail_with_their_texts(self):
        self.drive()
        root = os.path.join(self.home, "ws")
        cases = [
            ("nope", {}, "Command nope not found"),
            ("startup_ready ", {}, "Command startup_ready  not found"),
            ("STARTUP_READY", {}, "Command STARTUP_READY not found"),
            ("read_text", {"root": root},
             "invalid args `rel` for command `read_text`: command read_text missing required key rel"),
            ("read_text", {"root": root, "rel": 1},
             "invalid args `rel` for command `read_text`: invalid type: integer, expected a string"),
            ("event|listen", {"handler": 1},
             "invalid args `event` for command `event|listen`: command event|listen missing required key event"),
            ("process|exit", {}, "Command process|exit not allowed by ACL"),
            ("window|no_such", {}, "Command window|no_such not allowed by ACL"),
            ("foo|bar", {}, "Command foo|bar not found"),
            ("|", {}, "Command | not found"),
        ]
        for name, args, text in cases:
            with self.subTest(name=name):
                self.assertEqual(self.driver.invoke(name, args), ("error", text))

    def test_a_raw_8_mib_body_goes_in_and_comes_back_intact(self):
        self.drive()
        root = self.workspace()
        result = self.driver.execute_async("""
const [root, done] = arguments;
const bridge = window.__VP_BRIDGE__;
const hex = async (bytes) => Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)))
  .map((b) => b.toString(16).padStart(2, "0")).join("");
try {
  const data = new Uint8Array(8 * 1024 * 1024);
  for (let i = 0; i < data.length; i += 65536) crypto.getRandomValues(data.subarray(i, i + 65536));
  await bridge.invoke("write_bytes", data, { headers: {
    "x-root": encodeURIComponent(root), "x-rel": encodeURIComponent("big.bin"), "x-mode": "create" } });
  const back = await bridge.invoke("read_bytes", { root, rel: "big.bin" });
  done({ sent: await hex(data), back: await hex(back), length: back.byteLength, isBuffer: back instanceof ArrayBuffer });
} catch (e) { done({ error: String(e) }); }
""", root, timeout=120)
        self.assertNotIn("error", result)
        self.assertTrue(result["isBuffer"])
        self.assertEqual(result["length"], 8 * 1024 * 1024)
        self.assertEqual(result["back"], result["sent"])
        with open(os.path.join(root, "big.bin"), "rb") as f:
            import hashlib
            self.assertEqual(hashlib.sha256(f.read()).hexdigest(), result["sent"])

    def test_only_the_built_in_page_may_call(self):
        pid, _ = start_held(self)
        # The view cannot leave the built-in page, but a sandboxed frame of it has an origin of its own.
        self.driver.execute("""
const frame = document.createElement("iframe");
frame.sandbox = "allow-scripts";
frame.src = "/index.html";
frame.id = "e2e-frame";
document.body.append(frame);""")
        frame = wait_for(lambda: page_driving.find(self.driver, "#e2e-frame"), 10, what="the frame")
        self.driver.switch_to_frame(frame)
        # A plain cross-origin POST needs no CORS preflight: only the channel's own check can stop it.
        self.assertEqual(self.driver.execute("return origin"), "null")
        outcome = self.driver.execute_async(
            "const done = arguments[0];"
            "fetch('ipc://localhost/startup_ready', { method: 'POST' }).then(r => done(r.status), e => done(String(e)));")
        self.assertNotEqual(outcome, 200)
        time.sleep(0.7)
        self.assertIsNone(self.x.mapped(pid), "a page of another origin ran startup_ready")

    def test_arguments_nested_too_deep_are_refused_and_the_program_goes_on(self):
        self.drive()
        # The arguments as JSON text of the page's own, which no JSON.stringify of the bridge's could make.
        answer = self.driver.execute_async(SEND + """
const done = arguments[0];
const deep = '{"event":"e2e://deep","payload":' + "[".repeat(100000) + "]".repeat(100000) + "}";
send("event|emit", new TextEncoder().encode(deep), { "Content-Type": "application/json" }).then(done);
""")
        self.assertEqual(answer, ["error", "the command's arguments are nested more than 128 levels deep"])
        self.assertEqual(self.driver.invoke("app|version"), ("ok", "1.4.0"))

    def test_a_body_that_is_not_its_announced_length_is_refused_and_nothing_is_written(self):
        self.drive()
        root = self.workspace()
        mismatch = "the request body does not match its announced length"
        # (command, body length, announced length): small bodies are read at once, large raw ones as
        # they are written.
        cases = [
            ("event|emit", 40, 0),
            ("event|emit", 40, 1000),
            ("write_bytes", 100, 10),
            ("write_bytes", 1024 * 1024, 2 * 1024 * 1024),
            ("write_bytes", 1024 * 1024, 512 * 1024),
        ]
        for name, length, announced in cases:
            with self.subTest(name=name, length=length, announced=announced):
                rel = f"cut-{length}-{announced}.bin"
                answer = self.driver.execute_async(SEND + """
const [name, length, announced, root, rel, done] = arguments;
const json = name === "event|emit";
const body = json ? new TextEncoder().encode(JSON.stringify({ event: "e2e://x", payload: "x".repeat(length - 32) }))
                  : new Uint8Array(length);
const headers = json ? { "Content-Type": "application/json" }
                     : { "x-root": encodeURIComponent(root), "x-rel": rel, "x-mode": "create" };
headers["x-body-length"] = String(announced);
send(name, body, headers).then((answer) => done([...answer, body.byteLength]));
""", name, length, announced, root, rel)
                self.assertEqual(answer[2], length)
                self.assertEqual(answer[0], "error")
                self.assertTrue(answer[1].endswith(mismatch), answer[1])
        self.assertEqual(os.listdir(root), [], "a cut-off body left a file behind")
        self.assertEqual(self.driver.invoke("app|version"), ("ok", "1.4.0"))

    def test_window_queries_are_answered_while_a_large_upload_is_read(self):
        self.drive()
        root = self.workspace()
        result = self.driver.execute_async("""
const [root, done] = arguments;
const bridge = window.__VP_BRIDGE__;
let uploaded = false;
const upload = bridge.invoke("write_bytes", new Uint8Array(256 * 1024 * 1024), { headers: {
  "x-root": encodeURIComponent(root), "x-rel": "big.bin", "x-mode": "create" } }).then(() => { uploaded = true; });
let answered = 0;
while (!uploaded) {
  await bridge.invoke("window|is_visible");
  if (!uploaded) answered += 1;  // only answers that came while the upload was still going
}
await upload;
done(answered);
""", root, timeout=300)
        self.assertGreater(result, 1)
        self.assertEqual(os.path.getsize(os.path.join(root, "big.bin")), 256 * 1024 * 1024)

    def test_events_reach_the_pages_listeners(self):
        self.drive()
        result = self.driver.execute_async("""
const done = arguments[0];
const bridge = window.__VP_BRIDGE__;
const seen = [];
const stop = await bridge.listen("e2e://ping", (e) => seen.push(e.payload));
await bridge.emit("e2e://ping", { n: 1, text: "\\u2028é" });
await new Promise((r) => setTimeout(r, 200));
await stop();
await bridge.emit("e2e://ping", { n: 2 });
await new Promise((r) => setTimeout(r, 200));
done(seen);
""")
        self.assertEqual(result, [{"n": 1, "text": "\u2028é"}])

    def test_an_absent_or_empty_body_passes_no_announced_length(self):
        self.drive()
        root = self.workspace()
        kept = os.urandom(5000)
        with open(os.path.join(root, "kept.bin"), "wb") as f:
            f.write(kept)
        mismatch = "the request body does not match its announced length"
        answers = self.driver.execute_async(SEND + """
const [root, done] = arguments;
const file = { "x-root": encodeURIComponent(root), "x-rel": "kept.bin", "x-mode": "replace" };
const json = { "Content-Type": "application/json" };
const answers = [];
// WebKit hands over an empty body as no body at all; small ones are read at once, larger ones on the pool.
for (const [name, headers, announced] of [["write_bytes", file, 1], ["write_bytes", file, 5000],
    ["write_bytes", file, 100000], ["event|emit", json, 1], ["event|emit", json, 100000]]) {
  answers.push(await send(name, new Uint8Array(0), { ...headers, "x-body-length": String(announced) }));
}
// Without the bridge, and without a body at all.
const response = await fetch("ipc://localhost/write_bytes", { method: "POST",
  headers: { ...file, "Content-Type": "application/octet-stream", "x-body-length": "5000" } });
answers.push([response.status, await response.json()]);
done(answers);
""", root)
        for answer in answers[:-1]:
            self.assertEqual(answer[0], "error")
            self.assertTrue(answer[1].endswith(mismatch), answer)
        self.assertEqual(answers[-1], [403, "the command channel takes requests from the bridge only"])
        with open(os.path.join(root, "kept.bin"), "rb") as f:
            self.assertEqual(f.read(), kept)
        self.assertEqual(os.listdir(root), ["kept.bin"])
        self.assertEqual(self.driver.invoke("app|version"), ("ok", "1.4.0"))

    def test_blob_file_and_form_data_bodies_are_answered_and_the_program_goes_on(self):
        self.drive()
        root = self.workspace()
        answers = self.driver.execute_async(SEND + """
const [root, done] = arguments;
const bodies = () => {
  const form = new FormData();
  form.append("file", new Blob(["x".repeat(100)], { type: "application/octet-stream" }), "x.bin");
  return [new Blob(["hello"]), new File(["hello"], "a.bin", { type: "application/octet-stream" }), form];
};
const headers = { "x-root": encodeURIComponent(root), "x-rel": "blob.bin", "x-mode": "create" };
const answers = [];
for (const body of bodies()) {
  const response = await fetch("ipc://localhost/write_bytes", { method: "POST", body,
    headers: { ...headers, "Content-Type": "application/octet-stream", "x-body-length": "5" } });
  answers.push([response.status, await response.json()]);
}
// A page that makes everything pass for bytes still gets no Blob through the bridge.
ArrayBuffer.isView = () => true;
Object.defineProperty(ArrayBuffer, Symbol.hasInstance, { value: () => true });
for (const body of bodies()) answers.push(await send("write_bytes", body, headers));
done(answers);
""", root)
        refused = [403, "the command channel takes requests from the bridge only"]
        self.assertEqual(answers[:3], [refused] * 3)
        self.assertEqual(answers[3:], [["error", "IO: expected a binary request body"]] * 3)
        self.assertEqual(os.listdir(root), [])
        self.assertEqual(self.driver.invoke("app|version"), ("ok", "1.4.0"))

    def test_a_page_that_replaces_what_the_bridge_uses_does_not_get_the_channels_key(self):
        self.drive()
        result = self.driver.execute_async("""
const done = arguments[0];
// The page's replacements pass everything on, so the page goes on working, and note whether the bridge
// used them (for the call with the probe as its payload) or whether they saw the key.
const seen = [];
const probe = { e2e: "probe" };
// The key, or an object that holds it (a request's init and its headers: two levels).
const key = (value, depth = 2) => {
  if (typeof value === "string") return /[0-9a-f]{32}|channel-key/i.test(value);
  if (!value || typeof value !== "object" || depth === 0 || value === window) return false;
  try {
    return Object.keys(value).some((k) => key(k) || key(value[k], depth - 1));
  } catch (e) {
    return false;
  }
};
const note = (where, used, ...values) => { if (used || values.some(key)) seen.push(where); };
const saved = { fetch: window.fetch, stringify: JSON.stringify, encode: TextEncoder.prototype.encode,
                apply: Reflect.apply, call: Function.prototype.call, isView: ArrayBuffer.isView };
window.fetch = function (url, init) {
  note("fetch", String(url).startsWith("ipc:"), init);
  return saved.fetch.apply(this, arguments);
};
JSON.stringify = function (value) { note("stringify", value === probe); return saved.stringify.apply(JSON, arguments); };
TextEncoder.prototype.encode = function (text) {
  note("encode", String(text).includes("probe"), text);
  return saved.encode.apply(this, arguments);
};
const bridgeLike = (self, args) => self instanceof TextEncoder || self === window && String(args[0]).startsWith("ipc:");
Reflect.apply = function (target, self, args) {
  note("apply", bridgeLike(self, args), self, ...Array.from(args));
  return saved.apply(target, self, args);
};
Function.prototype.call = function (self, ...args) {
  note("call", bridgeLike(self, args), self, ...args);
  return saved.apply(this, self, args);
};
ArrayBuffer.isView = function (value) { note("isView", value === probe); return saved.isView(value); };
// Everything that fetch reads of its arguments, and the bridge's header names.
const names = ["body", "cache", "credentials", "duplex", "headers", "integrity", "keepalive", "method", "mode",
  "priority", "redirect", "referrer", "referrerPolicy", "signal", "window", "x-channel-key", "x-body-length",
  "Content-Type", "toJSON", Symbol.iterator];
for (const name of names) {
  Object.defineProperty(Object.prototype, name, { configurable: true,
    get() { note("get " + String(name), false, this); return undefined; },
    set(value) { note("set " + String(name), false, this, value); } });
}
const answers = [];
for (const options of [undefined, { headers: { "x-extra": "1" } }]) {
  answers.push(await window.__VP_BRIDGE__.invoke("app|version", probe, options).catch((e) => "failed: " + e));
}
for (const name of names) delete Object.prototype[name];
Object.assign(window, { fetch: saved.fetch });
Object.assign(JSON, { stringify: saved.stringify });
Object.assign(TextEncoder.prototype, { encode: saved.encode });
Object.assign(Reflect, { apply: saved.apply });
Object.assign(Function.prototype, { call: saved.call });
Object.assign(ArrayBuffer, { isView: saved.isView });
done({ seen, answers, source: String(window.__VP_BRIDGE__.invoke) });
""")
        self.assertEqual(result["seen"], [])
        self.assertEqual(result["answers"], ["1.4.0", "1.4.0"])
        self.assertNotRegex(result["source"], "[0-9a-f]{32}")

    def test_lying_lengths_cost_next_to_no_memory(self):
        pid = self.drive()
        self.assertEqual(self.driver.invoke("app|version"), ("ok", "1.4.0"))
        # The peak resident size starts again from the present one.
        with open("/proc/%d/clear_refs" % pid, "w") as f:
            f.write("5")
        before = resident(pid, "VmRSS")
        answers = self.driver.execute_async(SEND + """
const done = arguments[0];
const body = new TextEncoder().encode('{"event":"e2e://x"}');
const lie = { "Content-Type": "application/json", "x-body-length": "18446744073709551615" };
const calls = [];
for (let i = 0; i < 200; i++) {
  calls.push(send("event|emit", body, lie));
  calls.push(fetch("ipc://localhost/event%7Cemit", { method: "POST", body, headers: lie })
    .then((r) => r.status === 200 ? ["ok"] : ["error"]));
}
done(await Promise.all(calls));
""", timeout=120)
        grown = resident(pid, "VmHWM") - before
        self.assertEqual(len(answers), 400)
        self.assertTrue(all(answer[0] == "error" for answer in answers), answers)
        # Before, each worker thread filled 64 MiB for such a request first: some 400 MiB in all.
        self.assertLess(grown, 48 * 1024 * 1024, "peak resident size grew by %d bytes" % grown)


class Navigation(harness.ProgramTest):
    def test_the_main_view_stays_on_the_built_in_page_and_followed_links_open_in_the_browser(self):
        record = page_driving.browser(self)
        pid, _ = self.shown()
        d = self.driver
        d.execute("window.__e2eStill = true;")
        attempts = [
            ("a change of location", "location.href = 'https://example.invalid/away';"),
            ("a meta refresh", "const m = document.createElement('meta'); m.httpEquiv = 'refresh';"
                               "m.content = '0;url=https://example.invalid/refresh'; document.head.append(m);"),
            ("a form post", "const f = document.createElement('form'); f.method = 'post';"
                            "f.action = 'https://example.invalid/post'; document.body.append(f); f.submit();"),
            ("a data address", "location.href = 'data:text/html,<p>away</p>';"),
            ("a new window", "window.open('https://example.invalid/popup');"),
        ]
        for what, script in attempts:
            with self.subTest(attempt=what):
                d.execute(script)
                time.sleep(0.5)
                self.assertEqual(d.execute("return [location.origin, window.__e2eStill === true]"),
                                 ["vp://localhost", True])
        self.assertFalse(os.path.exists(record), "a navigation the user did not ask for opened the browser")

        # A link the user follows opens in the system's browser; the view stays.
        d.execute("const a = document.createElement('a'); a.id = 'e2e-link'; a.textContent = 'Release notes';"
                  "a.href = 'https://example.invalid/notes'; document.body.append(a);")
        page_driving.click(d, "#e2e-link")
        wait_for(lambda: os.path.exists(record), 10, what="the browser to be started")
        with open(record) as f:
            self.assertEqual(f.read().split(), ["https://example.invalid/notes"])
        self.assertEqual(d.execute("return [location.origin, window.__e2eStill === true]"), ["vp://localhost", True])


class Assets(harness.ProgramTest):
    def test_paths_with_malformed_escapes_are_answered_with_the_page_document(self):
        self.drive()
        fetch = """
const [path, done] = arguments;
fetch(path).then(async (r) => done({ status: r.status, type: r.headers.get("Content-Type"),
                                     policy: r.headers.get("Content-Security-Policy") !== null,
                                     text: await r.text() }),
                 (e) => done({ error: String(e) }));
"""
        for path in ("/%zz", "/%", "/50%", "/a%2", "/assets/%zz.png", "/assets/x.png?v=%zz"):
            with self.subTest(path=path):
                answer = self.driver.execute_async(fetch, path)
                self.assertNotIn("error", answer)
                self.assertEqual(answer["status"], 200)
                self.assertTrue(answer["type"].startswith("text/html"), answer["type"])
                self.assertTrue(answer["policy"], "the page document came without its policy")
                self.assertIn("<title>Velloran Planner</title>", answer["text"])

        self.driver.navigate("vp://localhost/%zz")
        self.assertEqual(self.driver.execute("return [location.pathname, document.title]"),
                         ["/%zz", "Velloran Planner"])


if __name__ == "__main__":
    unittest.main()
