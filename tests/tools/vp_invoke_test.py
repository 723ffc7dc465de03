"""vp-invoke runs the program's commands without a window: one JSON request per line in, one answer
line per request out, in order."""

import base64
import glob
import json
import os
import shutil
import signal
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

    def test_a_signal_during_a_save_ends_the_tool_once_the_save_is_done(self):
        data_file = os.path.join(self.root, "velloran-planner.json")
        # (the signals, the save's size in MiB, the exit status): a second signal ends the tool without
        # waiting for the save, which is larger so that it is still under way then.
        for signals, size, status in (([signal.SIGTERM], 12, 0), ([signal.SIGINT], 12, 0),
                                      ([signal.SIGTERM, signal.SIGHUP], 96, 128 + signal.SIGHUP)):
            with self.subTest(signals=signals):
                old, new = "o" * (size << 20), "n" * (size << 20)
                with open(data_file, "w") as f:
                    f.write(old)
                stamp = self.run_tool([{"cmd": "file_stamp", "args": {"root": self.root, "rel": "velloran-planner.json"}}])
                request = {"cmd": "write_text_guarded", "args": {
                    "root": self.root, "rel": "velloran-planner.json", "content": new, "mode": "replace",
                    "expectedHash": stamp[0]["value"]["hash"]}}
                tool = subprocess.Popen([TOOL], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=self.env)
                tool.stdin.write((json.dumps(request) + "\n").encode())
                tool.stdin.flush()
                deadline = time.monotonic() + 30
                while not any(n.endswith(".vptmp") for n in os.listdir(self.root)) and time.monotonic() < deadline:
                    time.sleep(0.002)
                for sent in signals:
                    tool.send_signal(sent)
                    time.sleep(0.05)
                self.assertEqual(tool.wait(timeout=30), status)
                tool.stdin.close()
                self.assertEqual(os.listdir(self.root), ["velloran-planner.json"], "a temporary file was left behind")
                with open(data_file) as f:
                    self.assertIn(f.read(), (old, new) if len(signals) > 1 else (new,))
                # A whole old version: this save's, or the one before's when this save did not get that far.
                for copy in glob.glob(os.path.join(self.env["XDG_DATA_HOME"], "*", "recovery", "previous-*.json")):
                    with open(copy) as f:
                        kept = f.read()
                    self.assertTrue(kept in (old, "o" * (12 << 20)), "the previous-version copy is not whole")


if __name__ == "__main__":
    unittest.main()
