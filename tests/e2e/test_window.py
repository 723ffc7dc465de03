"""End-to-end tests of the main window as a player meets it: its size and place on small and HiDPI screens, with
and without a window manager's frame, a web process that dies, animations that start before the window shows,
and the web view's context menu."""

import functools
import os
import signal
import time
import unittest

import harness
import page_driving
from harness import wait_for

WIDTH, HEIGHT = 1440, 900
MIN_WIDTH, MIN_HEIGHT = 1200, 720


class Placement(harness.ProgramTest):

    def test_the_window_fits_the_screen_and_is_centred_on_it(self):
        # (screen, GDK_SCALE, the window's frame in device pixels, its minimum size in device pixels)
        cases = [
            ((1920, 1080), "1", (240, 90, WIDTH, HEIGHT), (MIN_WIDTH, MIN_HEIGHT)),
            ((1366, 768), "1", (0, 0, 1366, 768), (MIN_WIDTH, MIN_HEIGHT)),
            ((1280, 1024), "1", (0, 62, 1280, HEIGHT), (MIN_WIDTH, MIN_HEIGHT)),
            ((1024, 600), "1", (0, 0, 1024, 600), (1024, 600)),
            ((1920, 1080), "2", (0, 0, 1920, 1080), (1920, 1080)),
            ((3840, 2160), "2", (480, 180, 2 * WIDTH, 2 * HEIGHT), (2 * MIN_WIDTH, 2 * MIN_HEIGHT)),
        ]
        for screen, scale, frame, minimum in cases:
            with self.subTest(screen=screen, scale=scale):
                self.use_screen(*screen)
                self.env["GDK_SCALE"] = scale
                pid, window = self.shown()
                self.assertEqual(self.x.geometry(window), frame)
                self.assertEqual(self.x.min_size(window), minimum)
                # The page was laid out at the window's size before it showed, and still is.
                inner = [frame[2] // int(scale), frame[3] // int(scale)]
                self.assertEqual(self.driver.execute("return [window.innerWidth, window.innerHeight]"), inner)

    def test_under_a_window_manager_the_whole_frame_fits_the_work_area_and_is_centred(self):
        # (screen, GDK_SCALE, the height of a panel along the top of the screen)
        cases = [
            ((1920, 1080), 1, 0),  # room for the asked size and the frame
            ((1366, 768), 1, 0),  # the minimum fits with the title bar
            ((1366, 768), 1, 32),  # it does not: the minimum height gives way
            ((1920, 1080), 2, 0),
        ]
        for screen, scale, panel in cases:
            with self.subTest(screen=screen, scale=scale, panel=panel):
                self.use_screen(*screen)
                self.env["GDK_SCALE"] = str(scale)
                self.window_manager()
                if panel:
                    self.x.dock_at_top(panel)
                area_x, area_y, area_w, area_h = self.x.work_area()
                pid, window = self.shown()
                x, y, width, height = placed = self.x.geometry(window)
                left, right, top, bottom = self.x.frame_extents(window)
                frame_x, frame_y = x - left, y - top
                frame_w, frame_h = width + left + right, height + top + bottom
                room_w, room_h = area_w - left - right, area_h - top - bottom

                # Sizes and places go to the window manager in logical pixels: at scale 2 the frame's sides and
                # the work area, each rounded, leave a little more room than needed, and centring may be off by
                # an odd logical pixel.
                slack = 3 * (scale - 1)
                where = "the frame %s in the work area %s" % ((frame_x, frame_y, frame_w, frame_h),
                                                               (area_x, area_y, area_w, area_h))
                gaps = (frame_x - area_x, area_x + area_w - frame_x - frame_w,
                        frame_y - area_y, area_y + area_h - frame_y - frame_h)
                self.assertGreaterEqual(min(gaps), 0, where)
                self.assertLessEqual(abs(gaps[0] - gaps[1]), slack + scale, where + ": not centred")
                self.assertLessEqual(abs(gaps[2] - gaps[3]), slack + scale, where + ": not centred")
                # The asked size where it fits with the frame, else the largest that fits; the minimum as
                # asked where it fits, else as large as fits.
                min_w, min_h = self.x.min_size(window)
                for what, value, asked, room in (("width", width, WIDTH, room_w), ("height", height, HEIGHT, room_h),
                                                 ("minimum width", min_w, MIN_WIDTH, room_w),
                                                 ("minimum height", min_h, MIN_HEIGHT, room_h)):
                    expected = min(scale * asked, room)
                    self.assertTrue(expected - slack <= value <= expected,
                                    "%s %d, expected %d or a little less" % (what, value, expected))
                # The page fills the window, which stays where it first showed.
                self.assertEqual(self.driver.execute("return [window.innerWidth, window.innerHeight]"),
                                 [width // scale, height // scale])
                self.assertEqual(self.x.geometry(window), placed)


def screen_centre(test, window, element, *args):
    """Where the middle of a page element is on the screen, from the page's layout; `element` is a script
    expression that finds it from `arguments`."""
    rect = test.driver.execute("const r = (%s).getBoundingClientRect();"
                               "return [r.x + r.width / 2, r.y + r.height / 2];" % element, *args)
    x, y, _, _ = test.x.geometry(window)
    return int(x + rect[0]), int(y + rect[1])


def kill_web_process(test, pid, sig=signal.SIGKILL):
    """Sends the program's web process the signal; answers its process id."""
    web = wait_for(lambda: harness.web_processes(pid), 10, what="the page's web process")
    test.assertEqual(len(web), 1, web)
    os.kill(web[0], sig)
    return web[0]


class DyingPage(harness.ProgramTest):
    """WebDriver ends its session when the page's web process dies, so the page that comes back is met as a
    user meets it: through the X server."""

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def test_a_killed_web_process_brings_the_page_back_and_the_window_still_closes_with_0(self):
        watcher = self.watch_maps()
        pid, window = self.shown(record_exit=True)
        wait_for(lambda: self.driver.execute("return document.documentElement.hasAttribute('data-ui-ready')"), 10,
                 what="the page to render")
        button = screen_centre(self, window, "[...document.querySelectorAll('button')]"
                               ".find((b) => b.textContent === arguments[0])", "Choose folder")
        dead = kill_web_process(self, pid)

        # A new web process runs the page anew, which answers a click; the window stayed shown all along.
        wait_for(lambda: [p for p in harness.web_processes(pid) if p != dead], 20, what="a new web process")

        def picker():
            self.click(*button)
            return wait_for(lambda: self.x.mapped(pid, exclude=[window]), 2, what="the picker")
        chooser = wait_for(lambda: _or_none(picker), 20, interval=0.5, what="the page to answer a click")
        self.assertEqual(chooser.get_wm_name(), "Choose a workspace folder")
        self.x.request_close(chooser)
        wait_for(lambda: self.x.mapped(pid, exclude=[window]) is None, 10, what="the picker to go")
        self.assertIsNotNone(self.x.mapped(pid))
        self.assertEqual([w for _, w, _ in watcher.maps if w == window.id], [window.id],
                         "the main window was shown anew")

        # The new page's own close guard takes the close request and closes the window.
        self.x.request_close(window)
        self.assertEqual(self.exit_status(), 0)

    def test_a_close_request_while_the_web_process_is_gone_or_stopped_ends_with_0(self):
        for how in ("killed", "stopped"):
            with self.subTest(how=how):
                self.restart_driver()
                pid, window = self.shown(record_exit=True)
                # The page listens for the close request: it would keep the window if it could answer.
                wait_for(lambda: self.driver.execute("return document.documentElement.hasAttribute('data-ui-ready')"),
                         10, what="the page to render")
                web = kill_web_process(self, pid, signal.SIGKILL if how == "killed" else signal.SIGSTOP)
                try:
                    self.x.request_close(window)
                    self.assertEqual(self.exit_status(30), 0)
                finally:
                    try:
                        os.kill(web, signal.SIGKILL)
                    except OSError:
                        pass


def _or_none(attempt):
    try:
        return attempt()
    except AssertionError:
        return None


# Samples the computed opacity of the first toast every 100 ms from its appearance, for `seconds`.
SAMPLE_TOAST_OPACITY = """
const [seconds, done] = arguments;
const samples = [];
const start = performance.now();
const timer = setInterval(() => {
  const toast = document.querySelector(".toast");
  if (toast) samples.push([toast.textContent, Number(getComputedStyle(toast).opacity)]);
  if (samples.length >= seconds * 10 || performance.now() - start > 20000) {
    clearInterval(timer);
    done(samples);
  }
}, 100);
"""


class Animations(harness.ProgramTest):

    def test_the_toast_after_an_update_fades_in_fully(self):
        # A first run in the program notes the installed version; this one pretends an older one ran before.
        pid, window = self.shown(record_exit=True)
        self.driver.execute("localStorage.setItem('vp.updates', JSON.stringify({ lastSeenVersion: '1.3.6' }));")
        self.x.request_close(window)
        self.assertEqual(self.exit_status(), 0)
        page_driving.remember_workspace(self.env["XDG_DATA_HOME"], os.path.join(self.home, "Plans"))

        self.restart_driver()
        self.shown()
        samples = self.driver.execute_async(SAMPLE_TOAST_OPACITY, 2)
        self.assertTrue(samples, "no toast came")
        self.assertTrue(samples[0][0].startswith("Updated to Velloran Planner 1.4.0."), samples[0][0])
        # Its 160 ms fade-in is long over half a second after it appeared.
        self.assertEqual([opacity for _, opacity in samples[5:]], [1.0] * (len(samples) - 5), samples)


# Adds a strip of things to right-click above the page: a link to the web, a link of the built-in page, a
# text field with a misspelt word, and a link that downloads.
CONTEXT_TARGETS = """
const strip = document.createElement("div");
strip.style = "position: fixed; left: 100px; top: 300px; z-index: 9999; padding: 8px; background: #fff;";
strip.innerHTML = '<a id="e2e-web" href="https://example.invalid/notes">Release notes</a> '
  + '<a id="e2e-page" href="/index.html">Home</a> <input id="e2e-text" value="some wrods"> '
  + '<a id="e2e-download" href="/index.html" download="e2e-download.html">Save</a>';
document.body.append(strip);
"""

FORBIDDEN = {"Back", "Forward", "Stop", "Reload", "Open Link in New Window", "Download Linked File",
             "Open Image in New Window", "Download Image", "Inspect Element"}


class ContextMenu(harness.ProgramTest):
    """The menu is read through a GTK module (menu_lister.cpp) that the test loads into the program with
    GTK_MODULES: it lists every menu GTK maps, as the user sees it."""

    def setUp(self):
        super().setUp()
        lister = os.environ.get("VP_MENU_LISTER", "")
        harness.require("VP_MENU_LISTER", lister)
        self.menus = os.path.join(self.home, "menus")
        self.env.update(GTK_MODULES=lister, VP_E2E_MENU_LOG=self.menus)

    def menus_shown(self):
        try:
            with open(self.menus) as f:
                return f.read().splitlines()
        except OSError:
            return []

    def right_click(self, window, css):
        """Right-clicks the middle of the element; answers the menu that shows, or None."""
        x, y = screen_centre(self, window, "document.querySelector(arguments[0])", css)
        before = len(self.menus_shown())
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "3")
        try:
            wait_for(lambda: len(self.menus_shown()) > before, 3, what="a menu")
        except AssertionError:
            return None
        return self.menus_shown()[before].split(" | ")

    def test_editing_and_copying_stay_and_nothing_navigates_reloads_or_downloads(self):
        record = page_driving.browser(self)
        pid, window = self.shown()
        self.driver.execute(CONTEXT_TARGETS)

        # The page itself: Back, Forward, Stop and Reload would be all, so no menu shows.
        self.assertIsNone(self.right_click(window, "main, .screen, body"))
        self.assertEqual(self.right_click(window, "#e2e-web"), ["Open Link", "Copy Link Location"])
        self.xdotool("key", "Escape")
        self.assertEqual(self.right_click(window, "#e2e-page"), ["Copy Link Location"])
        self.xdotool("key", "Escape")
        field = self.right_click(window, "#e2e-text")
        self.xdotool("key", "Escape")
        self.assertIsNotNone(field, "a text field has no menu")
        for item in ("Cut", "Copy", "Paste", "Delete", "Select All"):
            self.assertIn(item, field)
        for menu in self.menus_shown():
            self.assertFalse(FORBIDDEN & set(menu.split(" | ")), menu)

        # "Open Link" opens a web address in the system's browser; the view stays on its page.
        self.driver.execute("window.__e2eStill = true;")
        self.right_click(window, "#e2e-web")
        self.xdotool("key", "Down", "Return")
        wait_for(lambda: os.path.exists(record), 10, what="the browser to be started")
        with open(record) as f:
            self.assertEqual(f.read().split(), ["https://example.invalid/notes"])
        self.assertEqual(self.driver.execute("return [location.origin, window.__e2eStill === true]"),
                         ["vp://localhost", True])

    def test_nothing_in_a_links_menu_or_a_download_link_saves_a_file(self):
        www = os.path.join(self.home, "www")
        os.makedirs(www)
        with open(os.path.join(www, "plan.bin"), "wb") as f:
            f.write(b"\0" * 1000)
        address = page_driving.serve(self, functools.partial(page_driving.QuietFiles, directory=www))
        page_driving.browser(self)  # "Open Link" starts a browser that only takes note
        pid, window = self.shown()
        self.driver.execute(CONTEXT_TARGETS)
        self.driver.execute("document.querySelector('#e2e-web').href = arguments[0];",
                            address + "plan.bin")

        # Every item of the link's menu, as a user would pick it.
        count = len(self.right_click(window, "#e2e-web"))
        self.xdotool("key", "Escape")
        for n in range(1, count + 1):
            self.right_click(window, "#e2e-web")
            self.xdotool("key", *(["Down"] * n), "Return")
            time.sleep(0.5)
        page_driving.click(self.driver, "#e2e-download")
        time.sleep(2)
        saved = [os.path.join(folder, name) for folder, _, names in os.walk(self.home) for name in names
                 if name.startswith(("plan.bin", "e2e-download"))]
        self.assertEqual(saved, [os.path.join(www, "plan.bin")])
        self.assertEqual(self.driver.execute("return location.origin"), "vp://localhost")

if __name__ == "__main__":
    unittest.main()
