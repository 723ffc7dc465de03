"""End-to-end tests of the main window as a player meets it: its size and place on small and HiDPI screens, a
web process that dies, animations that start before the window shows, and the web view's context menu."""

import os
import signal
import time
import unittest

import harness
import page_driving
from harness import wait_for

WIDTH, HEIGHT = 1440, 900
MIN_WIDTH, MIN_HEIGHT = 1200, 720


def shown(test, record_exit=False):
    """Starts the program and waits for its page to show the window; answers (process id, the window)."""
    pid = test.drive(record_exit)
    return pid, wait_for(lambda: test.x.mapped(pid), 15, what="the page to show the window")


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
                pid, window = shown(self)
                self.assertEqual(self.x.geometry(window), frame)
                self.assertEqual(self.x.min_size(window), minimum)
                # The page was laid out at the window's size before it showed, and still is.
                inner = [frame[2] // int(scale), frame[3] // int(scale)]
                self.assertEqual(self.driver.execute("return [window.innerWidth, window.innerHeight]"), inner)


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
        pid, window = shown(self, record_exit=True)
        self.driver.execute("localStorage.setItem('vp.updates', JSON.stringify({ lastSeenVersion: '1.3.6' }));")
        self.x.request_close(window)
        self.assertEqual(self.exit_status(), 0)
        page_driving.remember_workspace(self.env["XDG_DATA_HOME"], os.path.join(self.home, "Plans"))

        self.restart_driver()
        shown(self)
        samples = self.driver.execute_async(SAMPLE_TOAST_OPACITY, 2)
        self.assertTrue(samples, "no toast came")
        self.assertTrue(samples[0][0].startswith("Updated to Velloran Planner 1.4.0."), samples[0][0])
        # Its 160 ms fade-in is long over half a second after it appeared.
        self.assertEqual([opacity for _, opacity in samples[5:]], [1.0] * (len(samples) - 5), samples)


if __name__ == "__main__":
    unittest.main()
