"""End-to-end tests of the shell on its probe program (tests/shell/probe_host.cpp)."""

import json
import os
import subprocess

import harness
from harness import wait_for

PROBE = os.environ.get("VP_SHELL_PROBE", "")


class Shell(harness.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        harness.require("VP_SHELL_PROBE", PROBE)

    def probe_report(self, html):
        """Runs the probe on a page of that text; answers the last report the page sent."""
        page = os.path.join(self.home, "page.html")
        with open(page, "w") as f:
            f.write(html)
        probe = subprocess.run([PROBE, page], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               timeout=60)
        self.assertEqual(probe.returncode, 0)
        return json.loads(probe.stdout.decode().strip().splitlines()[-1])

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

    def test_events_emitted_natively_from_any_thread_reach_the_pages_listeners(self):
        report = self.probe_report("""<!doctype html><html><body><script>
const bridge = window.__VP_BRIDGE__;
(async () => {
  try {
    const pings = [], direct = [];
    const report = () => { if (pings.length === 3 && direct.length === 1) bridge.invoke("report", { pings, direct }); };
    await bridge.listen("probe://ping", (e) => { pings.push(e.payload); report(); });
    await bridge.listen("probe://direct", (e) => { direct.push(e.payload); report(); });
    // Each from a pool task of its own, so they may arrive in any order.
    for (const n of [1, 2, 3]) await bridge.invoke("emit", { event: "probe://ping", payload: { n, text: "\\u00e9" } });
    await bridge.invoke("event|emit_to", { target: "settings", event: "probe://direct", payload: "elsewhere" });
    await bridge.invoke("event|emit_to", { target: "main", event: "probe://direct", payload: "here" });
  } catch (e) {
    bridge.invoke("report", { error: String(e) });
  }
})();
</script></body></html>""")
        self.assertNotIn("error", report)
        self.assertEqual(sorted(p["n"] for p in report["pings"]), [1, 2, 3])
        self.assertEqual({p["text"] for p in report["pings"]}, {"é"})
        self.assertEqual(report["direct"], ["here"])

    def test_commands_get_the_requests_headers_but_never_the_channels_key(self):
        report = self.probe_report("""<!doctype html><html><body><script>
const bridge = window.__VP_BRIDGE__;
bridge.invoke("headers", {}, { headers: { "X-Extra": "1" } })
  .then((names) => bridge.invoke("report", { names }), (e) => bridge.invoke("report", { error: String(e) }));
</script></body></html>""")
        self.assertNotIn("error", report)
        self.assertIn("x-extra", report["names"])
        self.assertIn("x-body-length", report["names"])
        self.assertNotIn("x-channel-key", report["names"])
