#!/usr/bin/python3
"""A stand-in for the desktop's notification service on the session bus.

notification_service.py RECORD [--click-after MS] [--capabilities NAME,NAME...]
    Owns org.freedesktop.Notifications, appends each notification to RECORD as a JSON line (every argument
    of Notify but replaces_id, the hints as plain JSON values) and prints
    "ready" once it serves. With --click-after, it reports a click on the "default" action that many
    milliseconds after each notification, then reports the notification closed. --capabilities names what
    GetCapabilities answers (default "actions,body"; "body-markup" is what most desktop servers add).
notification_service.py --spoof ID
    Sends ActionInvoked(ID, "default") from a connection of its own, then exits.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def plain(value):
    """A D-Bus value as a JSON value: byte arrays become lists of numbers, structures lists."""
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


class Service(dbus.service.Object):
    def __init__(self, bus, record, click_after, capabilities=("actions", "body")):
        super().__init__(bus, PATH)
        self.record = record
        self.click_after = click_after
        self.capabilities = capabilities
        self.next_id = 41

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        self.next_id += 1
        nid = self.next_id
        with open(self.record, "a") as f:
            f.write(json.dumps({"id": nid, "app_name": str(app_name), "app_icon": str(app_icon),
                                "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions],
                                "hints": plain(hints), "expire_timeout": int(expire_timeout)}) + "\n")
        if self.click_after is not None:
            GLib.timeout_add(self.click_after, self._click, nid)
        return nid

    def _click(self, nid):
        self.ActionInvoked(nid, "default")
        self.NotificationClosed(nid, 2)
        return False

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return dbus.Array(list(self.capabilities), signature="s")

    @dbus.service.method(IFACE, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["stand-in", "tests", "1", "1.2"]

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, nid, action_key):
        pass

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


class Spoof(dbus.service.Object):
    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, nid, action_key):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if sys.argv[1] == "--spoof":
        Spoof(bus, PATH).ActionInvoked(int(sys.argv[2]), "default")
        bus.flush()
        return 0
    options = dict(zip(sys.argv[2::2], sys.argv[3::2]))
    click_after = int(options["--click-after"]) if "--click-after" in options else None
    capabilities = [c for c in options.get("--capabilities", "actions,body").split(",") if c]
    name = dbus.service.BusName(IFACE, bus, do_not_queue=True)
    service = Service(bus, sys.argv[1], click_after, capabilities)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, service
    return 0


if __name__ == "__main__":
    sys.exit(main())
