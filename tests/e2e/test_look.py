"""tests/e2e/test_look.py: how catbrowse looks in a real X terminal: xterm, with its own
palette, on an Xvfb server of the test's own, in a dark theme and in a light one.

A screenshot of the sample catalogue's top menu (examples/) must show the PC's colours
whatever the theme: a bar whose text reads against its background (WCAG contrast at least
4.5:1), the backdrop's green on black, the window's blue and the shadow's dark grey. Two
control pictures of the same layout, drawn by a few lines of Python, show that the harness
measures what it should: one in the 256-colour indexes nearest the PC's colours passes every
check, one in the basic 16 SGR colours fails every check.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_look.py

Needs xterm, Xvfb and xwd (Debian: xterm, xvfb, x11-apps) and skips without them. Standard
library only: the screenshot is an XWD file, read in x_screen.py.
"""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, EXAMPLES  # noqa: E402
from x_screen import XScreen, hex_colour  # noqa: E402

TOOLS = ("xterm", "Xvfb", "xwd")
MISSING = [tool for tool in TOOLS if shutil.which(tool) is None]

# A bitmap font, so every pixel is a cell's foreground or its background, never a blend. The
# cell size is read from the window, so xterm's fallback font would do as well.
FONT = "-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1"
THEMES = {"dark": ("black", "white"), "light": ("white", "black")}  # xterm's -bg, -fg

# Where the top menu of the sample catalogue shows what: (columns, rows), 1-based.
BAR = (range(11, 70), (3,))
WINDOW_INSIDE = (range(20, 61), (15,))
BACKDROP = (range(1, 81), (1, 24))
SHADOW = (range(71, 73), range(3, 22))

# The PC's colours, and how far a terminal's rendering of them may be off in each channel.
BLACK, GREEN, BLUE, DARK_GREY = (0, 0, 0), (0x00, 0xAA, 0x00), (0x00, 0x00, 0xAA), (0x55,) * 3
TOLERANCE = 0x20
MIN_CONTRAST = 4.5

# The control pictures: the top menu's layout drawn by a few lines of Python, each area in the
# SGR colours given: python3 -c CONTROL backdrop window bar shadow.
CONTROL = r"""
import sys, time
backdrop, window, bar, shadow = ("\x1b[%sm" % sgr for sgr in sys.argv[1:5])
out = ["\x1b[?25l\x1b[?7l"]
for y in range(1, 26):
    out.append("\x1b[%dH" % y + backdrop + "\u2591" * 80)
for y in range(2, 22):
    out.append("\x1b[%d;10H" % y + window + " " * 61)
out.append("\x1b[3;11H" + bar + "Using catbrowse: keys and screens".ljust(59))
for y in range(3, 23):
    out.append("\x1b[%d;71H" % y + shadow + "\u2591\u2591")
sys.stdout.buffer.write("".join(out).encode())
sys.stdout.flush()
time.sleep(3600)
"""
# In xterm's 256-colour palette, the indexes nearest the PC's colours; the bar is 227 (#FFFF5F)
# on 94 (#875F00).
INDEXED = ("38;5;34;48;5;16", "38;5;227;48;5;19", "38;5;227;48;5;94", "38;5;240;48;5;16")
# The basic 16 SGR colours, whose look is the terminal's theme: in xterm's own, the bar's
# bright yellow on "dark yellow" reads 1.6:1.
BASIC = ("32;40", "93;44", "93;43", "90;40")

def near(rgb, want, tolerance=TOLERANCE):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


def ink_and_paper(counts):
    """The most common colour of an area (the cells' background, their paper) and the most
    common one clearly different from it (the glyphs' ink); ink is None in an empty area."""
    ranked = [colour for colour, _ in counts.most_common()]
    paper = ranked[0]
    ink = next((c for c in ranked[1:] if not near(c, paper, 0x30)), None)
    return ink, paper


def luminance(rgb):
    """WCAG relative luminance of an sRGB colour."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    light, dark = sorted((luminance(a), luminance(b)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def as_text(pair):
    """(ink, paper) as "#RRGGBB on #RRGGBB"."""
    ink, paper = pair
    return "%s on %s" % (hex_colour(ink) if ink else "no ink", hex_colour(paper))


def matches(pair, want):
    """Whether (ink, paper) is want, each colour near, either way round: a dense glyph leaves
    more ink than paper."""
    def same(got, colour):
        if got is None or colour is None:
            return got is colour
        return near(got, colour)
    return any(same(a, want[0]) and same(b, want[1]) for a, b in (pair, pair[::-1]))


def look(picture):
    """The (ink, paper) of the bar, the backdrop, the window's inside and the shadow."""
    return {name: ink_and_paper(picture.colours(area)) for name, area in
            (("bar", BAR), ("backdrop", BACKDROP), ("inside", WINDOW_INSIDE),
             ("shadow", SHADOW))}


def drawn(picture):
    """Whether the top menu is all on the screen: the bar's text on a paper that is not the
    window's, and a shadow that is not the backdrop."""
    seen = look(picture)
    bar_ink, bar_paper = seen["bar"]
    return (bar_ink is not None and not near(bar_paper, seen["inside"][1], 0x10)
            and seen["shadow"] != seen["backdrop"])


def faults(picture):
    """What is wrong with the look of the top menu: a message for each area that is off."""
    seen = look(picture)
    found = {}
    ratio = contrast(*seen["bar"])
    if ratio < MIN_CONTRAST:
        found["bar"] = "the bar: text %s, contrast %.2f:1, want %.1f:1 or more" % (
            as_text(seen["bar"]), ratio, MIN_CONTRAST)
    for name, title, want in (("backdrop", "the backdrop", (GREEN, BLACK)),
                              ("inside", "the window's inside", (None, BLUE)),
                              ("shadow", "the shadow", (DARK_GREY, BLACK))):
        if not matches(seen[name], want):
            found[name] = "%s: %s, want %s (each channel within 0x%02X)" % (
                title, as_text(seen[name]), as_text(want), TOLERANCE)
    return found


def xterm_screen(argv, cwd, theme):
    """One xterm of 80x25 cells on an Xvfb server of its own, running argv in cwd."""
    background, foreground = THEMES[theme]

    def command(wrapped):
        return ["xterm", "-fn", FONT, "-xrm", "XTerm*renderFont: false",
                "-xrm", "XTerm*cursorBlink: false", "-geometry", "80x25+0+0", "-b", "0",
                "-w", "0", "+sb", "-u8", "-tn", "xterm-256color",
                "-bg", background, "-fg", foreground, "-e", *wrapped]
    return XScreen("xterm", command, argv, cwd)


def describe(picture):
    return "; ".join("%s %s" % (name, as_text(pair)) for name, pair in look(picture).items())


@unittest.skipIf(MISSING, "not installed: %s" % " ".join(MISSING))
class LookCase(unittest.TestCase):
    def faults(self, argv, theme):
        """What is wrong with the top menu's look once argv, run in examples/, has drawn it."""
        with xterm_screen(argv, EXAMPLES, theme) as screen:
            return faults(screen.settled(drawn, "the top menu, settled", describe))


class Control(LookCase):
    """The harness on pictures of known colours: it must pass one and fault the other."""

    def control(self, colours):
        return self.faults([sys.executable, "-c", CONTROL, *colours], "dark")

    def test_the_pc_colours_in_256_colour_indexes_pass(self):
        self.assertEqual(self.control(INDEXED), {})

    def test_the_basic_sgr_colours_fail_every_check(self):
        self.assertEqual(sorted(self.control(BASIC)), ["backdrop", "bar", "inside", "shadow"])


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class TopMenu(LookCase):
    def check(self, theme):
        found = self.faults([BINARY], theme)
        if found:
            self.fail("in a %s theme:\n  %s" % (theme, "\n  ".join(found.values())))

    def test_the_colours_in_a_dark_theme(self):
        self.check("dark")

    def test_the_colours_in_a_light_theme(self):
        self.check("light")


if __name__ == "__main__":
    unittest.main()
