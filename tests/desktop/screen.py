# Reads the screen for the desktop test scripts; the pixels asked for together
# come from one picture, so they show the same moment:
#   screen.py pixels X Y [X Y ...]  prints "R G B" for each point (root
#                                   coordinates), a line each
#   screen.py save FILE             saves the whole screen as a PNG
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402


def picture(root, left, top, width, height):
    pixbuf = Gdk.pixbuf_get_from_window(root, left, top, width, height)
    if pixbuf is None:
        sys.exit("cannot read the screen")
    return pixbuf


def print_pixels(root, numbers):
    points = list(zip(numbers[0::2], numbers[1::2]))
    left = min(x for x, _ in points)
    top = min(y for _, y in points)
    width = max(x for x, _ in points) - left + 1
    height = max(y for _, y in points) - top + 1
    pixbuf = picture(root, left, top, width, height)
    pixels = pixbuf.get_pixels()
    for x, y in points:
        at = (y - top) * pixbuf.get_rowstride() + (x - left) * pixbuf.get_n_channels()
        print(*pixels[at : at + 3])


Gdk.init([])
root = Gdk.get_default_root_window()
command, arguments = sys.argv[1], sys.argv[2:]
if command == "pixels" and arguments and len(arguments) % 2 == 0:
    print_pixels(root, [int(number) for number in arguments])
elif command == "save" and len(arguments) == 1:
    picture(root, 0, 0, root.get_width(), root.get_height()).savev(arguments[0], "png", [], [])
else:
    sys.exit("usage: screen.py pixels X Y [X Y ...] | screen.py save FILE")
