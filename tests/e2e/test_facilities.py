"""End-to-end tests of the shell's facilities in the real executable: the window's queries and closing, the
close request that goes to the page, message boxes behind alert and confirm, and the file pickers."""

import os
import time
import unittest

import harness
import page_driving
from harness import wait_for

# Holds back the page's own window|destroy calls (they fail and the page keeps its window) until the test
# lets them through.
HOLD_PAGE_DESTROY = page_driving.hold_command("window|destroy")

# Starts a command without waiting; window.__e2eAnswer becomes ["ok", value] or ["error", text].
START_COMMAND = """
const [cmd, args] = arguments;
window.__e2eAnswer = null;
window.__VP_BRIDGE__.invoke(cmd, args).then(v => { window.__e2eAnswer = ["ok", v]; },
                                            e => { window.__e2eAnswer = ["error", e]; });
return true;
"""


def shown(test):
    """Starts the program and lets the page show its window; answers (process id, the window)."""
    pid = test.drive(record_exit=True)
    test.assertEqual(test.driver.invoke("startup_ready"), ("ok", None))
    return pid, wait_for(lambda: test.x.mapped(pid), 10, what="the window to show")


class Window(harness.ProgramTest):

    def test_queries_are_answered_changes_refused_and_close_ends_with_exit_code_0(self):
        pid, _ = shown(self)
        answers = [
            ("window|scale_factor", 1),
            ("window|inner_size", {"width": 1440, "height": 900}),
            ("window|inner_position", {"x": 240, "y": 90}),
            ("window|is_visible", True),
            ("window|is_maximized", False),
            ("window|is_minimized", False),
            ("window|is_resizable", True),
            ("window|title", "Velloran Planner"),
            ("window|get_all_windows", ["main"]),
            ("app|name", "Velloran Planner"),
            ("app|version", "1.4.0"),
            ("app|identifier", "com.marvossen.velloranplanner"),
            ("app|shell_version", "1.4.0"),
            ("app|supports_multiple_windows", True),
            ("app|bundle_type", None),
            ("app|register_listener", None, {"event": "back-button", "handler": 3}),
            ("app|remove_listener", None, {"event": "back-button", "handler": 3}),
            ("path|basename", "plan.zip", {"path": "/a/plan.zip"}),
            ("path|resolve_directory", os.path.join(self.env["XDG_DATA_HOME"], "com.marvossen.velloranplanner"),
             {"directory": "appData"}),
        ]
        for name, value, *args in answers:
            with self.subTest(name=name):
                self.assertEqual(self.driver.invoke(name, *args), ("ok", value))
        self.assertIn(self.driver.invoke("window|theme"), [("ok", "light"), ("ok", "dark")])

        refusals = [
            ("window|set_size", "Command window|set_size not allowed by ACL"),
            ("window|set_title", "Command window|set_title not allowed by ACL"),
            ("window|hide", "Command window|hide not allowed by ACL"),
            ("process|exit", "Command process|exit not allowed by ACL"),
            ("menu|new", "Command menu|new is not offered by this shell"),
            ("tray|new", "Command tray|new is not offered by this shell"),
            ("image|from_path", "Command image|from_path is not offered by this shell"),
            ("window|activity_name", "Command window|activity_name is only available on Android"),
            ("window|scene_identifier", "Command window|scene_identifier is only available on iOS"),
        ]
        for name, text in refusals:
            with self.subTest(name=name):
                self.assertEqual(self.driver.invoke(name, {}), ("error", text))
        self.assertIsNotNone(self.x.mapped(pid), "a refused command changed the window")

        # The page's own close guard lets the window go. Started a moment after the script has answered: a
        # window gone before the answer leaves the driver without it.
        self.driver.execute("setTimeout(() => window.__VP_BRIDGE__.invoke('window|close'), 50); return true;")
        self.assertEqual(self.exit_status(), 0)

    def test_a_close_request_goes_to_the_page_and_the_window_stays_until_the_page_destroys_it(self):
        pid, window = shown(self)
        self.driver.execute(HOLD_PAGE_DESTROY)
        self.driver.execute_async("""
const done = arguments[0];
window.__closes = 0;
await window.__VP_BRIDGE__.listen("shell://close-requested", (e) => { window.__closes += e.payload === null ? 1 : 100; });
done(true);
""")
        self.x.request_close(window)  # the window manager's close button
        wait_for(lambda: self.driver.execute("return window.__closes") == 1, 10, what="the page to get the request")
        self.assertEqual(self.driver.invoke("window|close"), ("ok", None))
        wait_for(lambda: self.driver.execute("return window.__closes") == 2, 10, what="the second request")

        time.sleep(0.5)
        self.assertEqual(self.x.mapped(pid), window, "the window closed without the page")
        self.assertFalse(os.path.exists(self.exit_file), "the program ended without the page")

        # The answer may not make it back: the page goes with its window.
        self.driver.execute("window.__e2eLetThrough = true;"
                            "setTimeout(() => window.__VP_BRIDGE__.invoke('window|destroy'), 50); return true;")
        self.assertEqual(self.exit_status(), 0)


class Dialogs(harness.ProgramTest):

    def box_over(self, pid, main):
        return wait_for(lambda: self.x.mapped(pid, exclude=[main]), 10, what="a box")

    def answer(self):
        return wait_for(lambda: self.driver.execute("return window.__e2eAnswer"), 10, what="the answer")

    def test_confirm_gives_a_promise_that_resolves_once_the_box_is_answered_and_alert_returns_at_once(self):
        pid, main = shown(self)
        for key, expected in (("Return", True), ("Escape", False), (None, False)):
            with self.subTest(key=key):
                self.assertTrue(self.driver.execute(
                    "window.__confirmed = []; const p = window.confirm('Keep going?');"
                    "p.then((v) => window.__confirmed.push(v)); return p instanceof Promise;"))
                box = self.box_over(pid, main)
                self.assertEqual(box.get_wm_name(), "Velloran Planner")
                self.assertEqual(box.get_wm_transient_for(), main, "the box has the page's window as its owner")
                time.sleep(0.3)
                self.assertEqual(self.driver.execute("return window.__confirmed"), [], "answered before the box was")
                if key is None:
                    self.x.request_close(box)
                else:
                    self.press_key(box, key)
                wait_for(lambda: self.driver.execute("return window.__confirmed.length") == 1, 10, what="the answer")
                self.assertEqual(self.driver.execute("return window.__confirmed"), [expected])
                wait_for(lambda: self.x.mapped(pid, exclude=[main]) is None, 10, what="the box to go")

        self.assertTrue(self.driver.execute("return window.alert('Saved.') === undefined"))
        box = self.box_over(pid, main)
        self.x.request_close(box)
        wait_for(lambda: self.x.mapped(pid, exclude=[main]) is None, 10, what="the alert to go")

    def test_pickers_answer_the_chosen_paths_and_null_when_cancelled(self):
        pid, main = shown(self)
        folder = os.path.join(self.home, "pick")
        os.mkdir(folder)
        installer = os.path.join(folder, "setup.exe")
        open(installer, "w").close()
        exe_filter = [{"name": "Velloran Planner installer", "extensions": ["exe"]}]
        # The default path puts the picker on the file or in the folder; Enter takes it, as a user would.
        cases = [
            ("dialog|open", {"title": "Choose installer", "directory": False, "multiple": False,
                             "filters": exe_filter, "defaultPath": installer}, "Return", installer),
            ("dialog|open", {"title": "Choose files", "multiple": True, "defaultPath": installer}, "Return",
             [installer]),
            ("dialog|open", {"title": "Choose folder", "directory": True, "multiple": False, "defaultPath": folder},
             "Return", folder),
            ("dialog|save", {"title": "Export", "defaultPath": os.path.join(folder, "plan.zip"),
                             "filters": [{"name": "Archive", "extensions": ["zip"]}]}, "Return",
             os.path.join(folder, "plan.zip")),
            ("dialog|open", {"title": "Choose installer", "filters": exe_filter, "defaultPath": installer}, None,
             None),
            ("dialog|save", {"title": "Export", "defaultPath": "plan.zip"}, "Escape", None),
        ]
        for name, args, key, expected in cases:
            with self.subTest(name=name, title=args["title"], key=key):
                self.driver.execute(START_COMMAND, name, args)
                picker = self.box_over(pid, main)
                self.assertEqual(picker.get_wm_name(), args["title"])
                if key is None:
                    self.x.request_close(picker)
                else:
                    self.press_key(picker, key)
                self.assertEqual(self.answer(), ["ok", expected])
                wait_for(lambda: self.x.mapped(pid, exclude=[main]) is None, 10, what="the picker to go")
        self.assertFalse(os.path.exists(os.path.join(folder, "plan.zip")), "a picker wrote a file")

    def test_pickers_start_in_the_home_folder_unless_told_a_folder_that_exists(self):
        pid, main = shown(self)
        installer = os.path.join(self.home, "setup.exe")
        open(installer, "w").close()
        # A folder picker takes the folder it shows on Enter; an open picker takes the typed name in it.
        cases = [
            ("dialog|open", {"title": "Choose folder", "directory": True}, None, self.home),
            ("dialog|open", {"title": "Choose folder", "directory": True,
                             "defaultPath": os.path.join(self.home, "gone", "Plans")}, None, self.home),
            ("dialog|open", {"title": "Choose installer"}, "setup.exe", installer),
            ("dialog|save", {"title": "Export", "defaultPath": "plan.zip"}, None, os.path.join(self.home, "plan.zip")),
        ]
        for name, args, typed, expected in cases:
            with self.subTest(name=name, args=args):
                self.driver.execute(START_COMMAND, name, args)
                picker = self.box_over(pid, main)
                self.assertEqual(picker.get_wm_name(), args["title"])
                if typed is not None:
                    self.type_text(picker, typed)
                    time.sleep(0.5)  # the picker's location entry completes the name as it comes
                self.press_key(picker, "Return")
                self.assertEqual(self.answer(), ["ok", expected])
                wait_for(lambda: self.x.mapped(pid, exclude=[main]) is None, 10, what="the picker to go")


if __name__ == "__main__":
    unittest.main()
