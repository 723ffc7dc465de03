"""End-to-end tests of the real executable ending while a write is in flight (a close of the window, a signal,
a restart, the installer hand-over): the window goes at once, and the process ends, or starts anew, once the write has
finished, leaving the target whole (the old version or the new one) and no temporary file behind."""

import glob
import hashlib
import os
import signal
import time

import harness
from harness import wait_for

MIB = 1024 * 1024
# The longest the process may take to end after it was asked to: its own wait for writes (10 s) and a
# margin.
END_BOUND = 30

# Starts an upload of `size` MiB of a pattern from the page without waiting for its answer. The script
# answers before it starts, as an answer may not make it back while the page is busy.
START_UPLOAD = """
const [root, size] = arguments;
setTimeout(() => {
  const one = new Uint8Array(1024 * 1024);
  for (let i = 0; i < one.length; i++) one[i] = (i * 7 + 1) & 0xff;
  const data = new Uint8Array(size * 1024 * 1024);
  for (let at = 0; at < data.length; at += one.length) data.set(one, at);
  window.__VP_BRIDGE__.invoke("write_bytes", data, { headers: {
    "x-root": encodeURIComponent(root), "x-rel": "big.bin", "x-mode": "create" } });
}, 100);
"""
# Calls a command after the script has answered: the answer may not make it back from a program that ends.
LATER = "setTimeout(() => window.__VP_BRIDGE__.invoke(%s), 100); return true;"
UPLOAD_BLOCK = bytes((i * 7 + 1) & 0xFF for i in range(256)) * (MIB // 256)


def digest_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(MIB), b""):
            h.update(chunk)
    return h.hexdigest()


def repeated_digest(one, count):
    h = hashlib.sha256()
    for _ in range(count):
        h.update(one)
    return h.hexdigest()


class Close(harness.ProgramTest):
    def setUp(self):
        super().setUp()
        self.root = os.path.join(self.home, "ws")
        os.mkdir(self.root)

    def wait_until_written_to(self, pattern, at_least):
        """Waits until a temporary file matching the pattern holds `at_least` bytes."""
        def growing():
            for path in glob.glob(os.path.join(self.root, pattern)):
                try:
                    if os.path.getsize(path) >= at_least:
                        return True
                except OSError:
                    pass
            return False
        wait_for(growing, 60, interval=0.005, what="the write to be under way")

    def close(self, pid, window):
        """Asks the window to close as the window manager does; it goes at once."""
        self.x.request_close(window)
        wait_for(lambda: not self.x.mapped(pid), 5, interval=0.01, what="the window to go")

    def assert_ended_cleanly(self):
        self.assertEqual(self.exit_status(END_BOUND), 0)
        self.assertEqual(glob.glob(os.path.join(self.root, ".*.vptmp")), [], "a temporary file was left behind")

    def assert_upload_whole_or_absent(self, size_mib):
        target = os.path.join(self.root, "big.bin")
        if os.path.exists(target):
            self.assertEqual(digest_of(target), repeated_digest(UPLOAD_BLOCK, size_mib), "the upload is not whole")

    def test_a_large_upload_in_flight_completes_or_leaves_nothing_however_the_program_ends(self):
        installer = os.path.join(self.home, "velloran-planner_9.9.9_x64-setup.exe")
        with open(installer, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(installer, 0o700)
        # (how the program ends, the upload's size in MiB): the hand-over ends it 400 ms after the installer
        # started, so its upload is larger, to be still under way then.
        for way, size_mib in (("close", 256), ("installer", 512), ("restart", 256)):
            with self.subTest(way=way):
                for name in os.listdir(self.root):
                    os.unlink(os.path.join(self.root, name))
                try:
                    self.upload_and_end(way, size_mib, installer)
                finally:
                    self.restart_driver()

    def upload_and_end(self, way, size_mib, installer):
        watcher = self.watch_maps()
        pid, window = self.shown(record_exit=True)
        self.driver.execute(START_UPLOAD, self.root, size_mib)
        self.wait_until_written_to(".big.bin.*.vptmp", 8 * MIB)
        if way == "close":
            self.close(pid, window)
        elif way == "installer":
            self.driver.execute(LATER % "'install_from_file', { path: arguments[0] }", installer)
        else:
            self.driver.execute(LATER % "'process|restart'")
            # The new run's page reports ready by itself.
            wait_for(lambda: len(watcher.maps_of(pid)) == 2, END_BOUND, what="the restarted program")
            self.assertFalse(os.path.exists(self.exit_file), "the process ended instead of starting anew")
            self.assertEqual(glob.glob(os.path.join(self.root, ".*.vptmp")), [], "a temporary file was left behind")
            self.close(pid, wait_for(lambda: self.x.mapped(pid), 10, what="the restarted window"))
        self.assert_ended_cleanly()
        self.assert_upload_whole_or_absent(size_mib)

    def start_guarded_save(self, size_mib):
        """Writes an old version of `size_mib` MiB and starts a guarded save of a new one from the page, without
        waiting for its answer; answers (the data file, the old text, the new text)."""
        data_file = os.path.join(self.root, "velloran-planner.json")
        old, new = "o" * (size_mib * MIB), "n" * (size_mib * MIB)
        with open(data_file, "w") as f:
            f.write(old)
        stamp = self.driver.invoke("file_stamp", {"root": self.root, "rel": "velloran-planner.json"})
        self.assertEqual(stamp[0], "ok", stamp)
        self.driver.execute("""
const [root, size, expectedHash] = arguments;
window.__VP_BRIDGE__.invoke("write_text_guarded", {
  root, rel: "velloran-planner.json", content: "n".repeat(size * 1024 * 1024), mode: "replace", expectedHash });
""", self.root, size_mib, stamp[1]["hash"])
        self.wait_until_written_to(".velloran-planner.json.*.vptmp", 1)
        return data_file, old, new

    def assert_whole_versions(self, data_file, old, new):
        """The workspace holds the data file, old or new, and nothing else; the previous-version copy, when
        there is one, is the whole old version."""
        self.assertEqual(os.listdir(self.root), ["velloran-planner.json"])
        with open(data_file) as f:
            self.assertIn(f.read(), (old, new), "the data file is neither the old nor the new version")
        for copy in self.previous_copies():
            with open(copy) as f:
                self.assertEqual(f.read(), old, "the previous-version copy is not whole")

    def previous_copies(self):
        return glob.glob(os.path.join(self.env["XDG_DATA_HOME"], "*", "recovery", "previous-*.json"))

    def test_a_guarded_save_in_flight_completes_or_leaves_the_old_version(self):
        pid, window = self.shown(record_exit=True)
        data_file, old, new = self.start_guarded_save(128)
        self.close(pid, window)
        self.assert_ended_cleanly()
        self.assert_whole_versions(data_file, old, new)

    def test_a_signal_ends_the_program_as_a_close_does(self):
        # (the signals, the size in MiB of a guarded save under way, or 0 for none, the exit status): one
        # signal waits for the save; a second one ends the program at once, as a process ended by it.
        for signals, size_mib, status in (((signal.SIGTERM,), 0, 0), ((signal.SIGHUP,), 0, 0),
                                          ((signal.SIGTERM,), 48, 0), ((signal.SIGINT,), 48, 0),
                                          ((signal.SIGTERM, signal.SIGTERM), 128, 128 + signal.SIGTERM)):
            with self.subTest(signals=signals, size_mib=size_mib):
                for path in os.listdir(self.root) + self.previous_copies():
                    os.unlink(os.path.join(self.root, path))
                try:
                    pid, _ = self.shown(record_exit=True)
                    saved = self.start_guarded_save(size_mib) if size_mib else None
                    for sent in signals:
                        os.kill(pid, sent)
                        time.sleep(0.1)
                    self.assertEqual(self.exit_status(END_BOUND), status)
                    if saved:
                        self.assert_whole_versions(*saved)
                    else:
                        self.assertEqual(os.listdir(self.root), [])
                finally:
                    self.restart_driver()
