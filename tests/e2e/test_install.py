"""The install as a user makes it: `cmake --install` of the build under a prefix, then the menu entry it
put there started as a desktop starts it, with a PATH that does not hold the prefix's bin folder.

Run under dbus-run-session with VP_BUILD_DIR naming the build and VP_CMAKE its cmake (the ctest entry
does)."""

import os
import signal
import subprocess

import harness
from harness import wait_for

BUILD_DIR = os.environ.get("VP_BUILD_DIR", "")
CMAKE = os.environ.get("VP_CMAKE", "cmake")


def processes_of(program):
    """The live processes running that executable."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and harness.exe_of(int(entry)) == program and not ended(int(entry)):
            found.append(int(entry))
    return found


def ended(pid):
    """Gone, or a zombie that nobody reaps (the launcher left it to init)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class Install(harness.ProgramTest):

    def stop(self, pid):
        os.kill(pid, signal.SIGTERM)
        try:
            wait_for(lambda: ended(pid), 10, what="the program to end")
        except AssertionError:
            os.kill(pid, signal.SIGKILL)

    def test_the_installed_menu_entry_starts_the_installed_program_whatever_path_holds(self):
        harness.require("VP_BUILD_DIR", BUILD_DIR)
        # A space in the prefix: Exec must quote the path.
        prefix = os.path.join(self.home, "my apps")
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        program = os.path.join(prefix, "bin", "velloran-planner")
        entry = os.path.join(prefix, "share", "applications", "velloran-planner.desktop")
        with open(entry) as f:
            self.assertIn('\nExec="%s"\n' % program, f.read())
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))

        # A login whose PATH was set before ~/.local/bin existed.
        subprocess.run(["/usr/bin/gio", "launch", entry], env=dict(self.env, PATH="/usr/bin:/bin"), check=True,
                       timeout=60)
        pid = wait_for(lambda: (processes_of(program) or [None])[0], 30, what="the installed program to start")
        self.addCleanup(self.stop, pid)
        wait_for(lambda: self.x.mapped(pid), 30, what="the installed program's window")
