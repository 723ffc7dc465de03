"""Drives the real executable under Xvfb: an X display of its own, a WebDriver session (WebKitWebDriver)
that runs scripts in the program's page, and X11 looks at the program's window (python3-xlib).

Run the tests under dbus-run-session with NO_AT_BRIDGE=1, with VP_PROGRAM naming the program of a test
build: ctest does both (tests/e2e/CMakeLists.txt), e.g. `ctest --test-dir build/test -R e2e.test_program.Window`."""

import json
import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

from Xlib import X, Xatom, display as xdisplay, protocol

PROGRAM = os.environ.get("VP_PROGRAM", "")
# Runs the program and writes its exit status to $VP_E2E_EXIT_FILE: the driver, not the test, is its parent.
EXIT_RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "record_exit.sh")
SCREEN_W, SCREEN_H = 1920, 1080
# The web view's background colour, which shows wherever the page has not painted.
WEB_VIEW_BACKGROUND = (25, 26, 31)


def require(name, value):
    """Stops a test class whose environment does not name what it runs: a suite that cannot start its
    program fails instead of passing with every test skipped."""
    if not value:
        raise RuntimeError("%s is not set, so none of these tests ran; run them through ctest, which sets it: "
                           "ctest --test-dir build/test -L e2e (or -R e2e.<file>.<class>)" % name)


def wait_for(predicate, timeout, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


class Xvfb:
    """An X server of the test's own, with one screen of that size; DISPLAY points at it while it runs."""

    def __init__(self, width=SCREEN_W, height=SCREEN_H):
        read_fd, write_fd = os.pipe()
        self.size = (width, height)
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class X11:
    """What the X server knows about the program's windows."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        self.root = self.d.screen().root
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")
        self.protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.delete = self.d.intern_atom("WM_DELETE_WINDOW")

    def close(self):
        self.d.close()

    def toplevels(self, pid):
        windows = self.root.query_tree().children
        # Under a window manager the program's windows sit inside its frames; it lists those it manages.
        managed = self.root.get_full_property(self.d.intern_atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        if managed is not None:
            windows += [self.d.create_resource_object("window", w) for w in managed.value]
        found = []
        for w in windows:
            try:
                prop = w.get_full_property(self.pid_atom, Xatom.CARDINAL)
                if prop is not None and prop.value[0] == pid and w.get_wm_name() is not None:
                    found.append(w)
            except Exception:  # a window that went away meanwhile
                pass
        return found

    def mapped_window(self, w):
        try:
            return w.get_attributes().map_state == X.IsViewable
        except Exception:  # gone meanwhile
            return False

    def mapped(self, pid, exclude=()):
        """The program's viewable top-level window, or None."""
        skip = {w.id for w in exclude}
        return next((w for w in self.toplevels(pid) if w.id not in skip and self.mapped_window(w)), None)

    def geometry(self, w):
        g = w.get_geometry()
        pos = w.translate_coords(self.root, 0, 0)
        return (-pos.x, -pos.y, g.width, g.height)

    def frame_extents(self, w):
        """(left, right, top, bottom): what the window manager's frame adds around the window, or None."""
        prop = w.get_full_property(self.d.intern_atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
        return tuple(prop.value) if prop is not None and len(prop.value) == 4 else None

    def work_area(self):
        """(x, y, width, height) of the first desktop's work area as the window manager names it, or None."""
        prop = self.root.get_full_property(self.d.intern_atom("_NET_WORKAREA"), Xatom.CARDINAL)
        return tuple(prop.value[:4]) if prop is not None and len(prop.value) >= 4 else None

    def dock_at_top(self, height):
        """Puts a panel of that height along the top of the screen, as a desktop's top bar reserves it (a dock
        window with a strut); answers once the window manager has taken it off the work area."""
        width = self.d.screen().width_in_pixels
        panel = self.root.create_window(0, 0, width, height, 0, X.CopyFromParent)
        panel.change_property(self.d.intern_atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                              [self.d.intern_atom("_NET_WM_WINDOW_TYPE_DOCK")])
        # left, right, top, bottom, then where along each edge: here the top, all of its width
        panel.change_property(self.d.intern_atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                              [0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])
        # A window manager that has only just started may name the work area before it manages new windows:
        # a panel mapped then goes unseen, so it is mapped again until it is taken.
        deadline = time.monotonic() + 20
        while True:
            panel.map()
            self.d.sync()
            try:
                wait_for(lambda: (self.work_area() or (0, 0))[1] == height, 2, what="the panel to leave the work area")
                return
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
            panel.unmap()
            self.d.sync()

    def icon_size(self, w):
        """Width and height of the first image of _NET_WM_ICON, or None."""
        prop = w.get_full_property(self.d.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
        return (prop.value[0], prop.value[1]) if prop is not None and len(prop.value) >= 2 else None

    def pixel(self, w, x, y):
        """(red, green, blue) of one pixel of the window as the X server holds it."""
        image = w.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
        b, g, r = image.data[0], image.data[1], image.data[2]
        return (r, g, b)

    def row(self, window_id, y):
        """The pixels of one row of the window, as row_pixels."""
        return row_pixels(self.d.create_resource_object("window", window_id), y)

    def tallest_mark(self, w, width, height):
        """The longest unbroken run, down one column of the window's area from its top-left corner to
        width x height, of pixels unlike that corner's: an icon stands taller than any line of text."""
        data = w.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
        corner = data[0:3]
        tallest = 0
        for x in range(width):
            run = 0
            for y in range(height):
                at = (y * width + x) * 4
                if max(abs(data[at + i] - corner[i]) for i in range(3)) > 8:
                    run += 1
                    tallest = max(tallest, run)
                else:
                    run = 0
        return tallest

    def min_size(self, w):
        hints = w.get_wm_normal_hints()
        return (hints.min_width, hints.min_height)

    def resize(self, w, width, height):
        w.configure(width=width, height=height)
        self.d.sync()

    def unmap(self, w):
        w.unmap()
        self.d.sync()

    def request_close(self, w):
        """What a window manager sends when the user clicks the close button."""
        event = protocol.event.ClientMessage(window=w, client_type=self.protocols,
                                             data=(32, [self.delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event)
        self.d.sync()


def drop_files(name, target, x, y, uris, timeout=15):
    """Drags files from a source window of its own onto `target` at its (x, y) and drops them there, as a
    file manager does (the XDND protocol, version 5); answers True when the target accepted the drop."""
    d = xdisplay.Display(name)
    try:
        atom = d.intern_atom
        uri_list = atom("text/uri-list")
        selection = atom("XdndSelection")
        copy = atom("XdndActionCopy")
        source = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        source.set_selection_owner(selection, X.CurrentTime)
        target = d.create_resource_object("window", target.id)
        origin = target.translate_coords(d.screen().root, 0, 0)
        position = ((x - origin.x) << 16) | (y - origin.y)

        def send(kind, *data):
            values = [source.id] + list(data)
            target.send_event(protocol.event.ClientMessage(window=target, client_type=atom(kind),
                                                           data=(32, values + [0] * (5 - len(values)))))
            d.flush()

        send("XdndEnter", 5 << 24, uri_list)
        send("XdndPosition", 0, position, X.CurrentTime, copy)
        deadline = time.monotonic() + timeout
        dropped, moves = False, 0
        while time.monotonic() < deadline:
            if not d.pending_events():
                select.select([d.fileno()], [], [], 0.05)
                continue
            event = d.next_event()
            if event.type == X.SelectionRequest:
                # The target asks for the files, during the drag and at the drop.
                ok = event.target == uri_list
                if ok:
                    event.requestor.change_property(event.property, uri_list, 8,
                                                    "".join(u + "\r\n" for u in uris).encode())
                event.requestor.send_event(protocol.event.SelectionNotify(
                    time=event.time, requestor=event.requestor, selection=event.selection, target=event.target,
                    property=event.property if ok else X.NONE))
                d.flush()
            elif event.type == X.ClientMessage and event.client_type == atom("XdndStatus") and not dropped:
                # A hand moves on over the target for a while before it lets go.
                moves += 1
                if moves < 10 or not event.data[1][1] & 1:
                    time.sleep(0.02)
                    send("XdndPosition", 0, position, X.CurrentTime, copy)
                    continue
                send("XdndDrop", 0, X.CurrentTime)
                dropped = True
            elif event.type == X.ClientMessage and event.client_type == atom("XdndFinished"):
                return bool(event.data[1][1] & 1)
        raise AssertionError("the drop did not finish")
    finally:
        d.close()


class MapWatcher:
    """Records every top-level window that gets mapped, from the moment it starts."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")
        self.d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        self.maps = []  # (time.time(), window id, the owner's process id or None)
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        try:
            while not self._stop:
                if not self.d.pending_events():
                    select.select([self.d.fileno()], [], [], 0.05)
                    continue
                event = self.d.next_event()
                if event.type == X.MapNotify:
                    self.maps.append((time.time(), event.window.id, self._pid_of(event.window)))
        except Exception:  # the display went away
            pass

    def _pid_of(self, window):
        try:
            prop = window.get_full_property(self.pid_atom, Xatom.CARDINAL)
            return prop.value[0] if prop is not None and window.get_wm_name() is not None else None
        except Exception:  # short-lived helper windows are gone before they can be asked
            return None

    def maps_of(self, pid):
        """When the program's own top-level windows were mapped."""
        return [t for t, _, owner in self.maps if owner == pid]

    def close(self):
        self._stop = True
        self._thread.join(5)
        try:
            self.d.close()
        except Exception:
            pass


def row_pixels(window, y):
    """The (r, g, b) pixels of one row of the window as the X server holds them."""
    data = window.get_image(0, y, window.get_geometry().width, 1, X.ZPixmap, 0xFFFFFFFF).data
    return [(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)]


def first_painted_row(name, start, y):
    """Starts a program with `start()` (answers its Popen) and watches for its first top-level window to
    map; answers (the Popen, the window's id, the pixels of row y as (r, g, b)) as the window first showed
    it painted: the first image of the row after the map that is not all black, the X server's unpainted
    window."""
    d = xdisplay.Display(name)
    try:
        pid_atom = d.intern_atom("_NET_WM_PID")
        d.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        d.sync()
        proc = start()
        deadline = time.monotonic() + 30
        window = None
        while window is None:
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for the window to map")
            if not d.pending_events():
                select.select([d.fileno()], [], [], 0.05)
                continue
            event = d.next_event()
            if event.type != X.MapNotify:
                continue
            try:
                prop = event.window.get_full_property(pid_atom, Xatom.CARDINAL)
            except Exception:  # gone meanwhile
                continue
            if prop is not None and prop.value[0] == proc.pid:
                window = event.window
        while True:
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for the window to paint")
            row = row_pixels(window, y)
            if any(pixel != (0, 0, 0) for pixel in row):
                return proc, window.id, row
    finally:
        d.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def descendants(pid):
    found = []
    for child in children(pid):
        found += [child] + descendants(child)
    return found


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                found.append(int(entry))
        except OSError:
            pass
    return found


def web_processes(pid):
    """The process ids of the program's WebKit web processes (the pages' own processes)."""
    return [p for p in descendants(pid) if os.path.basename(exe_of(p)) == "WebKitWebProcess"]


def exe_of(pid):
    try:
        return os.readlink("/proc/%d/exe" % pid)
    except OSError:
        return ""


class WebDriver:
    """A WebKitWebDriver that starts the program and runs scripts in its page."""

    def __init__(self, env):
        self.port = free_port()
        self.proc = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = "http://127.0.0.1:%d" % self.port
        wait_for(self._ready, 20, what="WebKitWebDriver")
        self.session = None
        self.program = None  # process id of the program of the current session

    def _ready(self):
        try:
            return self._call("GET", "/status", None, timeout=2).get("ready", False)
        except (OSError, urllib.error.URLError):
            return False

    def _call(self, method, path, body, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise AssertionError("WebDriver %s %s: %s" % (method, path, e.read().decode(errors="replace")))

    def start(self, program, binary=None):
        """Starts the program (through `binary` when given, a wrapper that runs it); answers its process id."""
        value = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary or program, "args": []}}}})
        self.session = value["sessionId"]
        real = os.path.realpath(program)
        self.program = wait_for(lambda: next((p for p in descendants(self.proc.pid) if exe_of(p) == real), None),
                                20, what="the program's process")
        return self.program

    def execute_async(self, script, *args, timeout=60):
        """Runs the body of an async function in the page; `done(value)` is the last argument."""
        return self._call("POST", "/session/%s/execute/async" % self.session,
                          {"script": script, "args": list(args)}, timeout=timeout)

    def switch_to_frame(self, element):
        """Runs the following scripts in that frame element's document."""
        self._call("POST", "/session/%s/frame" % self.session,
                   {"id": {"element-6066-11e4-a52e-4f735466cecf": element}})

    def navigate(self, url):
        self._call("POST", "/session/%s/url" % self.session, {"url": url})

    def execute(self, script, *args):
        return self._call("POST", "/session/%s/execute/sync" % self.session, {"script": script, "args": list(args)})

    def invoke(self, cmd, args=None):
        """Calls a command through the page's bridge: ("ok", value) or ("error", text)."""
        return tuple(self.execute_async(
            "const [cmd, args, done] = arguments;"
            "window.__VP_BRIDGE__.invoke(cmd, args).then(v => done(['ok', v]), e => done(['error', e]));",
            cmd, args if args is not None else {}))

    def stop(self):
        """Ends the session and makes sure that its program has ended."""
        if self.session is not None:
            try:
                self._call("DELETE", "/session/" + self.session, None, timeout=20)
            except Exception:
                pass
            self.session = None
        if self.program is not None:
            pid, self.program = self.program, None
            try:
                wait_for(lambda: not os.path.exists("/proc/%d/exe" % pid) or not exe_of(pid), 5)
            except AssertionError:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass

    def close(self):
        self.stop()
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class ProgramTest(unittest.TestCase):
    """A fresh display, a fresh user folder and a WebDriver per test."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        require("VP_PROGRAM", PROGRAM)

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vp-e2e-")
        self.xvfb = Xvfb()
        self.x = X11(self.xvfb.name)
        self.exit_file = os.path.join(self.home, "exit-status")
        self.env = dict(os.environ, DISPLAY=self.xvfb.name, HOME=self.home, NO_AT_BRIDGE="1",
                        VP_E2E_PROGRAM=PROGRAM, VP_E2E_EXIT_FILE=self.exit_file,
                        XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.driver = None
        self.watchers = []
        self.wm = None

    def use_screen(self, width, height):
        """Gives the test an X server whose screen has that size instead; the next drive() starts the program
        there with the test's environment as it is then."""
        if self.driver is not None:
            self.driver.close()
            self.driver = None
        self.stop_window_manager()
        self.x.close()
        self.xvfb.close()
        self.xvfb = Xvfb(width, height)
        self.x = X11(self.xvfb.name)
        self.env["DISPLAY"] = self.xvfb.name

    def window_manager(self):
        """Starts Openbox on the test's display, as Debian sets it up: from now on windows get a frame with a
        title bar, and docks take their room off the work area."""
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        # It names the work area once it manages the screen.
        wait_for(self.x.work_area, 10, what="the window manager")

    def stop_window_manager(self):
        if self.wm is not None:
            self.wm.terminate()
            self.wm.wait(10)
            self.wm = None

    def watch_maps(self):
        watcher = MapWatcher(self.xvfb.name)
        self.watchers.append(watcher)
        return watcher

    def tearDown(self):
        for watcher in self.watchers:
            watcher.close()
        if self.driver is not None:
            self.driver.close()
        self.stop_window_manager()
        self.x.close()
        self.xvfb.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def drive(self, record_exit=False):
        """Starts the program under WebDriver; answers its process id. With `record_exit`, exit_status()
        gives its exit status once it has ended."""
        if self.driver is None:
            self.driver = WebDriver(self.env)
        if os.path.exists(self.exit_file):
            os.unlink(self.exit_file)
        return self.driver.start(PROGRAM, binary=EXIT_RECORDER if record_exit else None)

    def shown(self, record_exit=False):
        """Starts the program as drive() does and waits for its page to show the window; answers (process id,
        the window)."""
        pid = self.drive(record_exit)
        return pid, wait_for(lambda: self.x.mapped(pid), 15, what="the page to show the window")

    def exit_status(self, timeout=20):
        def read():
            try:
                with open(self.exit_file) as f:
                    return f.read().strip() or None
            except OSError:
                return None
        return int(wait_for(read, timeout, what="the program to end"))

    def restart_driver(self):
        if self.driver is not None:
            self.driver.close()
        self.driver = WebDriver(self.env)

    def xdotool(self, *args):
        """Runs xdotool on the test's display: the keyboard and the mouse as a user works them."""
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def press_key(self, window, key):
        """Gives the window the keyboard focus and presses the key there, as a user would (xdotool)."""
        self.xdotool("windowfocus", "--sync", str(window.id))
        self.xdotool("key", key)

    def type_text(self, window, typed):
        """Gives the window the keyboard focus and types the text there, key by key (xdotool)."""
        self.xdotool("windowfocus", "--sync", str(window.id))
        self.xdotool("type", "--delay", "60", typed)

    def launch(self, env=None):
        return subprocess.Popen([PROGRAM], env=env or self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
