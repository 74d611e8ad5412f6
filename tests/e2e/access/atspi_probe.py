#!/usr/bin/python3
"""An AT-SPI client for the accessibility test, on the session bus it is given.

  atspi_probe.py enable        turns the desktop's accessibility on, as a screen reader does
  atspi_probe.py find PID      prints, one a line, "role<TAB>name" of every node of the
                               application of process PID (nothing when it has none)
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402


def enable():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def set_status(name):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)

    set_status("IsEnabled")
    # Newer accessibility buses no longer have this one; IsEnabled alone turns Qt's bridge on.
    try:
        set_status("ScreenReaderEnabled")
    except GLib.Error as error:
        if "InvalidArgs" not in str(error):
            raise


def walk(node, depth, out):
    if node is None or depth > 60:
        return
    try:
        out.append("%s\t%s" % (node.get_role_name(), (node.get_name() or "").replace("\n", " ")))
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            walk(node.get_child_at_index(i), depth + 1, out)
        except GLib.Error:
            pass


def find(pid):
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except GLib.Error:
            continue
        walk(app, 0, out)
    print("\n".join(out))


if __name__ == "__main__":
    if sys.argv[1:2] == ["enable"]:
        enable()
    elif sys.argv[1:2] == ["find"] and len(sys.argv) == 3:
        find(int(sys.argv[2]))
    else:
        sys.exit(__doc__)
