"""The file service's commands end to end through vp-invoke: argument keys, answers as JSON text, and the
settings and recovery folders under an isolated XDG_DATA_HOME."""

import base64
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import unittest

TOOL = os.environ.get("VP_INVOKE", "")


def require_tool():
    """A suite that cannot run vp-invoke fails instead of passing with every test skipped."""
    if not TOOL:
        raise RuntimeError("VP_INVOKE is not set, so none of these tests ran; run them through ctest, which sets it")


# The sanitizer build reserves far more address space than any limit that a test could set.
SANITIZED = os.environ.get("VP_SANITIZED", "") not in ("", "0", "OFF")


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def isolated(home):
    """The program's settings folder and an environment that puts it below `home`."""
    settings = os.path.join(home, "data", "com.marvossen.velloranplanner")
    return settings, dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))


def tool_lines(test, requests, env, address_space=None):
    """Runs vp-invoke on one JSON line per request, under an address-space limit when given; answers the
    lines it printed."""
    lines = "".join(json.dumps(r) + "\n" for r in requests)
    command = [TOOL] if address_space is None else ["prlimit", "--as=%d" % address_space, TOOL]
    done = subprocess.run(command, input=lines.encode(), capture_output=True, env=env, timeout=60)
    test.assertEqual(done.returncode, 0, done.stderr.decode())
    return done.stdout.decode().splitlines()


class FileService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_tool()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vp-files-")
        self.root = os.path.join(self.home, "workspace")
        os.mkdir(self.root)
        self.settings, self.env = isolated(self.home)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def run_raw(self, requests):
        return tool_lines(self, requests, self.env)

    def run_tool(self, requests):
        return [json.loads(line) for line in self.run_raw(requests)]

    def test_settings_and_app_info(self):
        out = self.run_tool([
            {"cmd": "app_info"},
            {"cmd": "load_app_config"},
            {"cmd": "save_app_config", "args": {}},
            {"cmd": "save_app_config", "args": {"content": "{\n  \"version\": 1\n}"}},
            {"cmd": "load_app_config"},
        ])
        self.assertEqual(out[0], {"ok": True, "value": {
            "version": "1.4.0",
            "configPath": self.settings + "/app-config.json",
            "exeDir": os.path.dirname(os.path.realpath(TOOL)),
            "recoveryDir": self.settings + "/recovery",
            "platform": "linux"}})
        self.assertEqual(out[1], {"ok": True, "value": None})
        self.assertEqual(out[2], {"ok": False, "error": "invalid args `content` for command `save_app_config`: "
                                                        "command save_app_config missing required key content"})
        self.assertEqual(out[3:], [{"ok": True, "value": None}, {"ok": True, "value": "{\n  \"version\": 1\n}"}])
        self.assertEqual(sorted(os.listdir(self.settings)), ["app-config.json"])

    def test_guarded_saves_of_the_data_file(self):
        rel = "velloran-planner.json"
        one, two = "{\"v\":1}", "{\"v\":2}"
        save = lambda content, mode, **guard: {"cmd": "write_text_guarded", "args": dict(
            {"root": self.root, "rel": rel, "content": content, "mode": mode}, **guard)}
        lines = self.run_raw([
            save(one, "create"),
            save(two, "create", expectedHash=fnv1a64(one.encode())),
            save(two, "replace", expectedHash=fnv1a64(one.encode()).upper()),
            save(two, "replace", expectedHash=fnv1a64(one.encode())),
            save(one, "replace", expectedHash=None),
            save(one, "replace", expectedHash=7),
            {"cmd": "read_text", "args": {"root": self.root, "rel": rel}},
            {"cmd": "file_stamp", "args": {"root": self.root, "rel": "missing.json"}},
        ])
        # The stamp's members in order, mtimeMs always with a fraction.
        self.assertRegex(lines[0], r'^\{"ok":true,"value":\{"hash":"%s","size":7,"mtimeMs":\d+\.0\}\}$'
                         % fnv1a64(one.encode()))
        out = [json.loads(line) for line in lines]
        self.assertEqual(out[1], {"ok": False, "error": "EXISTS: %s/%s already exists" % (self.root, rel)})
        self.assertEqual(out[2], {"ok": False, "error": "CONFLICT: the data file was changed outside Velloran Planner"})
        self.assertEqual(out[3]["value"]["hash"], fnv1a64(two.encode()))
        self.assertEqual(out[4]["value"]["hash"], fnv1a64(one.encode()))
        self.assertTrue(out[5]["error"].startswith("invalid args `expectedHash` for command `write_text_guarded`: "))
        self.assertEqual(list(out[6]["value"]), ["content", "stamp"])
        self.assertEqual(out[6]["value"]["content"], one)
        self.assertEqual(out[7], {"ok": True, "value": None})
        previous = os.path.join(self.settings, "recovery", "previous-%s.json" % fnv1a64(self.root.encode()))
        with open(previous) as f:
            self.assertEqual(f.read(), one)

    def test_write_bytes_headers(self):
        png = b"\x89PNG\r\n"
        with open(os.path.join(self.root, "a.png"), "wb") as f:
            f.write(b"old")
        write = lambda headers: {"cmd": "write_bytes", "body_b64": base64.b64encode(png).decode(), "headers": headers}
        out = self.run_tool([
            {"cmd": "write_bytes", "args": {"root": self.root}},
            write({"x-root": self.root, "x-rel": "a.png", "x-mode": "Replace"}),
            write({"x-root": self.root, "x-rel": "%2E%2E%2Fout.png"}),
            write({"x-root": self.root, "x-rel": "new%20image.png"}),
            write({"x-root": self.root, "x-rel": "a.png", "x-mode": "replace"}),
            {"cmd": "read_bytes", "args": {"root": self.root, "rel": "a.png"}},
        ])
        self.assertEqual(out[:3], [
            {"ok": False, "error": "IO: expected a binary request body"},
            {"ok": False, "error": "EXISTS: %s/a.png already exists" % self.root},
            {"ok": False, "error": "INVALID_PATH: unsafe relative path: ../out.png"},
        ])
        self.assertEqual(out[3:5], [{"ok": True, "value": None}] * 2)
        self.assertEqual(base64.b64decode(out[5]["bytes_b64"]), png)
        self.assertEqual(sorted(os.listdir(self.root)), ["a.png", "new image.png"])

    def test_recovery_folder(self):
        name = "draft-" + "0" * 16 + ".json"
        out = self.run_tool([
            {"cmd": "list_recovery"},
            {"cmd": "write_recovery", "args": {"name": name, "content": "{}"}},
            {"cmd": "write_recovery", "args": {"name": ".hidden", "content": "{}"}},
            {"cmd": "read_recovery", "args": {"name": name}},
            {"cmd": "list_recovery"},
            {"cmd": "delete_recovery", "args": {"name": name}},
            {"cmd": "delete_recovery", "args": {"name": name}},
            {"cmd": "read_recovery", "args": {"name": name}},
        ])
        self.assertEqual(out, [
            {"ok": True, "value": []},
            {"ok": True, "value": os.path.join(self.settings, "recovery", name)},
            {"ok": False, "error": "INVALID_PATH: invalid recovery file name"},
            {"ok": True, "value": "{}"},
            {"ok": True, "value": [name]},
            {"ok": True, "value": None},
            {"ok": True, "value": None},
            {"ok": True, "value": None},
        ])



DATA = "velloran-planner.json"
NOT_REGULAR = "not a regular file"


def make_fifo(path):
    os.mkfifo(path)


def make_socket(path):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    return server


def make_zero_link(path):
    os.symlink("/dev/zero", path)


def make_folder(path):
    os.mkdir(path)


def make_sparse(path):
    with open(path, "wb") as f:
        f.truncate(8 << 30)


class SpecialFiles(unittest.TestCase):
    """Every command that reads a whole file, given something that is not a regular file where a file is
    expected, answers at once with the command's context and the system text, and the tool goes on."""

    # what, how it is made, the system text, the limit the tool runs under, whether a copy fails on it
    CASES = [
        ("fifo", make_fifo, NOT_REGULAR, None, True),
        ("socket", make_socket, NOT_REGULAR, None, True),
        ("link to /dev/zero", make_zero_link, NOT_REGULAR, None, True),
        ("folder", make_folder, "Is a directory (os error 21)", None, False),
        ("sparse 8 GiB file", make_sparse, "Cannot allocate memory (os error 12)", 2 << 30, True),
    ]

    @classmethod
    def setUpClass(cls):
        require_tool()

    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="vp-special-")
        self.kept = []

    def tearDown(self):
        for server in self.kept:
            server.close()
        shutil.rmtree(self.top, ignore_errors=True)

    def place(self, make, path):
        made = make(path)
        if made is not None:
            self.kept.append(made)

    def test_every_whole_file_read_refuses_at_once_and_the_tool_goes_on(self):
        for what, make, text, address_space, copy_fails in self.CASES:
            if address_space and SANITIZED:
                continue
            with self.subTest(what):
                self.check_case(make, text, address_space, copy_fails)

    def check_case(self, make, text, address_space, copy_fails):
        home = tempfile.mkdtemp(dir=self.top)
        settings, env = isolated(home)
        os.makedirs(os.path.join(settings, "recovery"))
        files, guarded = os.path.join(home, "files"), os.path.join(home, "guarded")
        for root in (files, guarded):
            for folder in ("Genshin Impact", "Honkai Star Rail"):
                os.makedirs(os.path.join(root, folder))
        with open(os.path.join(files, "plain.txt"), "w") as f:
            f.write("plain")
        with open(os.path.join(files, DATA), "w") as f:
            f.write("{}")
        # The odd entry: among the workspace's files, as the data file, the settings file, a recovery file.
        odd_rel = "Honkai Star Rail/odd"
        odd = os.path.join(files, odd_rel)
        for path in (odd, os.path.join(guarded, DATA), os.path.join(settings, "app-config.json"),
                     os.path.join(settings, "recovery", "odd.json")):
            self.place(make, path)

        requests = [
            ({"cmd": "read_text", "args": {"root": files, "rel": odd_rel}}, "IO: read %s: %s" % (odd_rel, text)),
            ({"cmd": "read_bytes", "args": {"root": files, "rel": odd_rel}}, "IO: read %s: %s" % (odd_rel, text)),
            ({"cmd": "file_stamp", "args": {"root": files, "rel": odd_rel}}, "IO: read file: " + text),
            ({"cmd": "read_external", "args": {"path": odd}}, "IO: read %s: %s" % (odd, text)),
            ({"cmd": "write_text_guarded", "args": {"root": guarded, "rel": DATA, "content": "{}",
                                                    "mode": "replace", "expectedHash": "cbf29ce484222325"}},
             "IO: read current data file: " + text),
            ({"cmd": "load_app_config"}, "IO: read app settings: " + text),
            ({"cmd": "read_recovery", "args": {"name": "odd.json"}}, "IO: read recovery file: " + text),
            ({"cmd": "copy_workspace", "args": {"src": files, "dst": os.path.join(home, "copy")}},
             "IO: read %s: %s" % (odd, text) if copy_fails else None),
        ]
        # After each odd request a plain one, which must be answered too.
        plain = {"cmd": "read_bytes", "args": {"root": files, "rel": "plain.txt"}}
        out = [json.loads(line) for line in tool_lines(self, [r for request, _ in requests for r in (request, plain)],
                                                       env, address_space)]
        self.assertEqual(len(out), 2 * len(requests))
        for i, (request, expected) in enumerate(requests):
            answer, after = out[2 * i], out[2 * i + 1]
            if expected is None:
                self.assertTrue(answer["ok"], answer)
            else:
                self.assertEqual(answer, {"ok": False, "error": expected}, request["cmd"])
            self.assertEqual(after, {"ok": True, "bytes_b64": base64.b64encode(b"plain").decode()}, request["cmd"])
        # Nothing was written beside the odd data file.
        self.assertEqual(sorted(os.listdir(guarded)), ["Genshin Impact", "Honkai Star Rail", DATA])


if __name__ == "__main__":
    unittest.main()
