"""vp-invoke runs the program's commands without a window: one JSON request per line in, one answer
line per request out, in order."""

import base64
import json
import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest
import urllib.parse

TOOL = os.environ.get("VP_INVOKE", "")


def require_tool():
    """A suite that cannot run vp-invoke fails instead of passing with every test skipped."""
    if not TOOL:
        raise RuntimeError("VP_INVOKE is not set, so none of these tests ran; run them through ctest, which sets it")


class VpInvoke(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_tool()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vp-invoke-")
        self.root = os.path.join(self.home, "workspace")
        os.mkdir(self.root)
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"))

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def run_tool(self, requests):
        lines = "".join((r if isinstance(r, str) else json.dumps(r)) + "\n" for r in requests)
        done = subprocess.run([TOOL], input=lines.encode(), capture_output=True, env=self.env, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        return [json.loads(line) for line in done.stdout.decode().splitlines()]

    def test_answers_in_order_with_the_shells_texts(self):
        out = self.run_tool([
            {"cmd": "startup_ready"},
            {"cmd": "startup_ready"},
            {"cmd": "Startup_ready"},
            "not json",
            '{"cmd": "event|emit", "args": {"event": "x", "payload": %s}}' % ("[" * 100000 + "]" * 100000),
            {"cmd": "read_text", "args": {"root": self.root}},
            {"cmd": "read_text", "args": {"root": self.root, "rel": 5}},
            {"cmd": "read_text", "body_b64": "AAE=", "headers": {}},
        ])
        self.assertEqual(out, [
            {"ok": True, "value": None},
            {"ok": True, "value": None},
            {"ok": False, "error": "Command Startup_ready not found"},
            {"ok": False, "error": "vp-invoke: a line must be one JSON object"},
            {"ok": False, "error": "vp-invoke: a line must be one JSON object, nested at most 128 levels deep"},
            {"ok": False, "error": "invalid args `rel` for command `read_text`: "
                                   "command read_text missing required key rel"},
            {"ok": False, "error": "invalid args `rel` for command `read_text`: "
                                   "invalid type: integer, expected a string"},
            {"ok": False, "error": "invalid args `root` for command `read_text`: command read_text expected a "
                                   "value for key root but the IPC call used a bytes payload"},
        ])

    def test_raw_bytes_go_in_and_come_back_intact(self):
        quoted = lambda s: urllib.parse.quote(s, safe="")
        for size in (0, 1, 2, 3, 4, 1 << 20):
            with self.subTest(size=size):
                data = os.urandom(size)
                rel = "img/%d.bin" % size
                out = self.run_tool([
                    {"cmd": "ensure_dir", "args": {"root": self.root, "rel": "img"}},
                    {"cmd": "write_bytes", "body_b64": base64.b64encode(data).decode(),
                     "headers": {"x-root": quoted(self.root), "x-rel": quoted(rel), "x-mode": "create"}},
                    {"cmd": "read_bytes", "args": {"root": self.root, "rel": rel}},
                ])
                self.assertTrue(out[1]["ok"], out[1])
                self.assertEqual(base64.b64decode(out[2]["bytes_b64"]), data)

    def test_the_installer_hand_over_ends_the_tool(self):
        marker = os.path.join(self.home, "installer-ran")
        installer = os.path.join(self.home, "Velloran Planner_9.9.9_x64-setup.exe")
        with open(installer, "w") as f:
            f.write("#!/bin/sh\necho \"$@\" > '%s'\n" % marker)
        os.chmod(installer, stat.S_IRWXU)
        tool = subprocess.Popen([TOOL], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=self.env)
        tool.stdin.write((json.dumps({"cmd": "install_from_file", "args": {"path": installer}}) + "\n").encode())
        tool.stdin.flush()
        # The input stays open: the tool ends on its own, as the program would.
        self.assertEqual(json.loads(tool.stdout.readline()), {"ok": True, "value": None})
        self.assertEqual(tool.wait(timeout=10), 0)
        tool.stdin.close()
        tool.stdout.close()
        deadline = time.monotonic() + 10
        while not os.path.exists(marker) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(marker) as f:
            self.assertEqual(f.read().split(), ["/P", "/R", "/UPDATE"])


if __name__ == "__main__":
    unittest.main()
