# Prints the colour of one pixel of the screen as "R G B": window_pixel.py X Y
# (root coordinates). The settings test reads the main window's sidebar with
# it to know that the page has loaded.
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

Gdk.init([])
root = Gdk.get_default_root_window()
pixbuf = Gdk.pixbuf_get_from_window(root, int(sys.argv[1]), int(sys.argv[2]), 1, 1)
if pixbuf is None:
    sys.exit(1)
r, g, b = pixbuf.get_pixels()[:3]
print(r, g, b)
