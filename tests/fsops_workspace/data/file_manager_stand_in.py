#!/usr/bin/python3
"""Stand-in for the desktop's file manager on a private session bus: owns org.freedesktop.FileManager1
and appends every call, as "<method> <uri>...", to the record file given as the first argument. A second
argument names a file that is created once the name is owned."""
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.FileManager1"
INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""

record = sys.argv[1]
loop = GLib.MainLoop()


def on_call(connection, sender, path, interface, method, params, invocation):
    uris, _startup_id = params.unpack()
    with open(record, "a", encoding="utf-8") as out:
        out.write(" ".join([method, *uris]) + "\n")
    invocation.return_value(None)


def on_bus(connection, _name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/freedesktop/FileManager1", info, on_call, None, None)


def on_name(_connection, _name):
    if len(sys.argv) > 2:
        open(sys.argv[2], "w", encoding="utf-8").close()


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda *_: loop.quit())
loop.run()
