"""End-to-end tests of the shell on its probe program (tests/shell/probe_host.cpp)."""

import os
import subprocess

import harness
from harness import wait_for

PROBE = os.environ.get("VP_SHELL_PROBE", "")


class Shell(harness.ProgramTest):
    def setUp(self):
        super().setUp()
        if not PROBE:
            self.skipTest("VP_SHELL_PROBE is not set")

    def test_the_web_view_paints_the_background_colour_where_the_page_paints_nothing(self):
        page = os.path.join(self.home, "page.html")
        with open(page, "w") as f:
            # No background of its own, so the web view's shows through.
            f.write("<!doctype html><html><body><script>window.__VP_BRIDGE__.invoke('ready');</script></body></html>")
        probe = subprocess.Popen([PROBE, page], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = wait_for(lambda: self.x.mapped(probe.pid), 20, what="the probe's window")
            wait_for(lambda: self.x.pixel(window, 720, 450) == (25, 26, 31), 5, what="the background colour")
            self.assertEqual(self.x.pixel(window, 10, 890), (25, 26, 31))
        finally:
            probe.terminate()
            probe.wait(10)
