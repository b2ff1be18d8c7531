#!/usr/bin/python3
"""A GTK window with one text box, for the input method tests: a program
other than ours, taking its text through GTK's input method module.
    gtk-text-box.py TITLE"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title=sys.argv[1])
window.set_default_size(400, 60)
window.add(Gtk.Entry())
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
