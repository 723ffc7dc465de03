#!/usr/bin/python3
"""The stand-in notification service of tests/update, with clicks on request.

notification_clicker.py RECORD
    Serves org.freedesktop.Notifications like tests/update/notification_service.py and prints "ready".
    Each line on standard input reports a click on the "default" action of the last notification shown.
"""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "update"))
import notification_service  # noqa: E402


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(notification_service.IFACE, bus, do_not_queue=True)
    service = notification_service.Service(bus, sys.argv[1], None)
    loop = GLib.MainLoop()

    def on_line(source, condition):
        if not sys.stdin.readline():
            loop.quit()
            return False
        service.ActionInvoked(service.next_id, "default")
        service.NotificationClosed(service.next_id, 2)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
    print("ready", flush=True)
    loop.run()
    del name
    return 0


if __name__ == "__main__":
    sys.exit(main())
