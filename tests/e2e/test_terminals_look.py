"""tests/e2e/test_terminals_look.py: catbrowse in kitty and in alacritty, each with its own
default settings on an Xvfb server of the test's own, walked through the sample catalogue's
scrolls (examples/) by keys typed into its window, the screen read from screenshots.

After each step every cell's background must be the colour catbrowse drew there: the blue of
the viewer's or the menu's window, the bar's brown, black around them. A terminal that fills
the rows a scroll brings in with its default background, not the colour in force, leaves
black cells inside the window. Under direct colour, which both terminals take, the blue, the
brown and the yellow must be the PC's own. After the end, the terminal's history, paged back
with its own key, must hold none of the program's rows: only the lines of the shell before,
in the terminal's default colours. The shell prints 100 lines first, so that every page back
shows something new, and a key that does not scroll is seen.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_terminals_look.py

Needs Xvfb, xwd and xdotool (Debian: xvfb, x11-apps, xdotool) and the terminal (kitty,
alacritty); a terminal's walk skips without them. Standard library only.
"""

import collections
import functools
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, EXAMPLES, HEIGHT, WIDTH, pc_colour  # noqa: E402
from x_screen import XScreen, hex_colour  # noqa: E402

TOOLS = ("Xvfb", "xwd", "xdotool")

# A terminal: its name and program, its command line around the wrapped argv (the size in
# cells, nothing else of its settings), the class of its window, the key that pages its
# history back, the TERM it gives its programs, and whether it takes direct colour.
Terminal = collections.namedtuple("Terminal", "name command window_class history_key term direct")
TERMINALS = {
    "kitty": Terminal(
        "kitty", lambda wrapped: ["kitty", "-o", "initial_window_width=80c",
                                  "-o", "initial_window_height=25c", *wrapped],
        "kitty", "ctrl+shift+Prior", "xterm-kitty", True),
    "alacritty": Terminal(
        "alacritty", lambda wrapped: ["alacritty", "-o", "window.dimensions.columns=80",
                                      "-o", "window.dimensions.lines=25", "-e", *wrapped],
        "Alacritty", "shift+Prior", "alacritty", True),
}
# Both draw with OpenGL: Mesa's software one under Xvfb.
TERMINAL_ENV = {"LIBGL_ALWAYS_SOFTWARE": "1"}

# The shell's lines before the program, then the program under direct colour (both terminals
# set COLORTERM themselves; the test does not count on it).
ARGV = ["sh", "-c", 'seq 100; exec "$@"', "sh", "env", "COLORTERM=truecolor"]

# The PC's 16 colours, and the 256-colour indexes nearest them (xterm's palette, which both
# terminals share), the colours catbrowse sends without direct colour.
PC_NAMES = ("black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
            "dark grey", "light blue", "light green", "light cyan", "light red",
            "light magenta", "yellow", "white")
PC = tuple(tuple(int(rgb[i:i + 2], 16) for i in (0, 2, 4)) for rgb in (
    "000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500", "AAAAAA",
    "555555", "5555FF", "55FF55", "55FFFF", "FF5555", "FF55FF", "FFFF55", "FFFFFF"))


def indexed(index):
    """The colour of a 256-colour index from 16 on: the 6x6x6 cube, then 24 greys."""
    if index >= 232:
        return (8 + 10 * (index - 232),) * 3
    levels = (0, 95, 135, 175, 215, 255)
    index -= 16
    return levels[index // 36], levels[index // 6 % 6], levels[index % 6]


INDEXED = tuple(indexed(pc_colour(colour)) for colour in range(16))
BLACK, BLUE, BROWN, YELLOW = 0, 1, 6, 14


@functools.lru_cache(maxsize=None)
def nearest(rgb):
    """The PC colour (0-15) nearest rgb, as sent exactly or as its 256-colour index."""
    def distance(colour):
        return min(sum((a - b) ** 2 for a, b in zip(rgb, shown))
                   for shown in (PC[colour], INDEXED[colour]))
    return min(range(16), key=distance)


# Where the sample shows its windows: (left, top, right, bottom) in cells, 1-based, frame
# included. A menu's window stays put, its bar on item row 3 on; the viewer's window on a
# section of 21 lines or more fills the rows above the shadow.
MENU_WINDOW, VIEWER_WINDOW = (10, 2, 70, 21), (1, 1, 77, 23)


def menu(bar):
    """The backgrounds of a menu with its bar on item bar: {(column, row): PC colour}."""
    layout = window(MENU_WINDOW)
    layout.update({(column, 2 + bar): BROWN for column in range(11, 70)})
    return layout


def window(frame):
    left, top, right, bottom = frame
    return {(column, row): BLUE for column in range(left, right + 1)
            for row in range(top, bottom + 1)}


VIEWER = window(VIEWER_WINDOW)

# The walk: what each step types, what it is called, and what it shows (None: the end). The
# first section of the first menu, "Getting started", is 30 lines long.
WALK = (
    (None, "the top menu", menu(1)),
    ("Return", "Enter: the first menu", menu(1)),
    ("Return", "Enter: a section of 30 lines", VIEWER),
    ("Down", "Down in the viewer", VIEWER),
    ("Down", "a second Down", VIEWER),
    ("Down", "a third Down", VIEWER),
    ("Up", "Up in the viewer", VIEWER),
    ("Escape", "Esc back to the menu", menu(1)),
    ("Down", "Down in the menu", menu(2)),
    ("Down", "a second Down in the menu", menu(3)),
    ("Up", "Up in the menu", menu(2)),
    ("F10", "F10: the end", None),
)
HISTORY_PAGES = 3  # pages back from the end; the program's rows would be on the first

# A pixel of the program's colours in the history: the shell's lines are in the terminal's
# default colours, greys in both (and so their blends), the program's have a hue.
HUE = 0x20


def cells(picture):
    """The cells' size in pixels: the grid starts at the window's top left corner, and kitty
    leaves a pixel over at the right and the bottom."""
    width, height = picture.width // WIDTH, picture.height // HEIGHT
    if width < 4 or height < 8 or picture.width - width * WIDTH >= width \
            or picture.height - height * HEIGHT >= height:
        raise AssertionError("a window of %dx%d pixels is not 80x25 cells"
                             % (picture.width, picture.height))
    return width, height


def cell_colours(picture, column, row):
    """How many pixels of each colour cell column, row (1-based) holds."""
    width, height = cells(picture)
    return picture.block((column - 1) * width, (row - 1) * height, width, height)


def paper(counts):
    """A cell's background: its most common colour, as a glyph leaves most of it bare."""
    return counts.most_common(1)[0][0]


def ink(counts, background):
    """An area's glyphs' colour: its most common colour clearly apart from the background,
    None where there is none (alacritty draws the light shade as one blend of the two)."""
    return next((colour for colour, _ in counts.most_common()
                 if max(abs(a - b) for a, b in zip(colour, background)) > 0x30), None)


def wrong_cells(picture, layout):
    """Runs of cells, a row's at a time, whose background is not the PC colour layout gives
    them (black where it gives none): "row 22: columns 69-76 black (#000000), want blue"."""
    runs = []
    for row in range(1, HEIGHT + 1):
        run = None
        for column in range(1, WIDTH + 2):
            found = None
            if column <= WIDTH:
                rgb = paper(cell_colours(picture, column, row))
                want = layout.get((column, row), BLACK)
                if nearest(rgb) != want:
                    found = (rgb, want)
            if run and (found is None or found != run[2] or column != run[1] + 1):
                first, last, (rgb, want) = run
                runs.append("row %d: %s %s (%s), want %s" % (
                    row, "column %d" % first if first == last else "columns %d-%d"
                    % (first, last), PC_NAMES[nearest(rgb)], hex_colour(rgb), PC_NAMES[want]))
                run = None
            if found:
                run = [run[0] if run else column, column, found]
    return runs


def wrong_palette(picture, layout, direct):
    """Where the window's blue, the bar's brown or the frame's yellow are not the colours the
    terminal was sent: the PC's own under direct colour, else the 256-colour indexes."""
    sent = PC if direct else INDEXED
    blue = collections.Counter()
    bar = collections.Counter()
    for (column, row), colour in layout.items():
        (bar if colour == BROWN else blue).update(cell_colours(picture, column, row))
    left, top = min(layout)
    frame = cell_colours(picture, left, top + 1)  # a cell of the frame's left side
    seen = [("the window's blue", paper(blue), BLUE), ("the frame's yellow",
                                                       ink(frame, paper(frame)), YELLOW)]
    if bar:
        seen += [("the bar's brown", paper(bar), BROWN),
                 ("the bar's yellow", ink(bar, paper(bar)), YELLOW)]
    return ["%s is %s, want %s" % (what, hex_colour(rgb) if rgb else "missing",
                                   hex_colour(sent[colour]))
            for what, rgb, colour in seen if rgb != sent[colour]]


def hued_rows(picture):
    """The rows that hold a pixel of a colour with a hue, each with its most common one:
    "row 23 #0000AF, row 24 #0000AF"; "" where none does."""
    width, height = cells(picture)
    found = []
    for row in range(1, HEIGHT + 1):
        counts = picture.block(0, (row - 1) * height, width * WIDTH, height)
        hued = [rgb for rgb, _ in counts.most_common() if max(rgb) - min(rgb) > HUE]
        if hued:
            found.append("row %d %s" % (row, hex_colour(hued[0])))
    return ", ".join(found)


def missing(terminal):
    return [tool for tool in (terminal.name, *TOOLS) if shutil.which(tool) is None]


class Walk:
    """One terminal's walk through the sample: the keys, a screenshot after each, and what
    each showed wrong, in order, each with the steps where it was seen."""

    def __init__(self, terminal, screen):
        self.terminal = terminal
        self.screen = screen
        self.faults = collections.OrderedDict()
        self.last = None
        self.shown = None  # when the first screen was there

    def fault(self, message, step):
        self.faults.setdefault(message, []).append(step)

    def type(self, key):
        result = self.screen.x("xdotool", "windowfocus", "--sync", self.screen.window,
                               "key", "--clearmodifiers", key)
        if result.returncode != 0:
            raise AssertionError("xdotool key %s failed (%d): %s" % (
                key, result.returncode, result.stderr.decode(errors="replace")))

    def changed(self, what, ready=lambda picture: True):
        """The screenshot once it differs from the last step's, ready holds, and it stays."""
        before = self.last
        self.last = self.screen.settled(
            lambda picture: picture.pixels != (before and before.pixels) and ready(picture),
            what)
        return self.last

    def start(self):
        screen = self.screen
        if screen.read("term") != self.terminal.term:
            self.fault("TERM is %r, want %r" % (screen.read("term"), self.terminal.term),
                       "the start")
        windows = screen.x("xdotool", "search", "--class",
                           "^%s$" % self.terminal.window_class).stdout.split()
        if screen.window.encode() not in windows:
            self.fault("window %s is not of class %s (that class: %s)" % (
                screen.window, self.terminal.window_class,
                b" ".join(windows).decode() or "none"), "the start")

    def walk(self):
        for key, step, layout in WALK:
            if key is not None:
                self.type(key)
            if layout is None:
                self.changed(step, lambda picture: self.screen.read("status"))
                break
            picture = self.changed(step, lambda picture: nearest(
                paper(cell_colours(picture, 12, 3))) in (BLUE, BROWN))
            if key is None:
                self.shown = time.monotonic()
            for run in wrong_cells(picture, layout):
                self.fault("a cell in another colour: " + run, step)
            for message in wrong_palette(picture, layout, self.terminal.direct):
                self.fault(message, step)
        if self.screen.read("status") != "0":
            self.fault("the program ended with %s" % self.screen.read("status"), step)

    def history(self):
        """The end's screen and HISTORY_PAGES pages back: none of the program's colours."""
        for page in range(HISTORY_PAGES + 1):
            step = "the end" if page == 0 else "%d page%s back in the history (%s)" % (
                page, "s" if page > 1 else "", self.terminal.history_key)
            if page:
                self.type(self.terminal.history_key)
                # A key that does not scroll would leave the page as it was: wait for a change.
                self.changed(step)
            rows = hued_rows(self.last)
            if rows:
                self.fault("the program's colours in the history: " + rows, step)


def walk_faults(terminal):
    """What terminal showed wrong on the walk, as lines; how long it took goes to stderr."""
    started = time.monotonic()
    with XScreen(terminal.name, terminal.command, [*ARGV, BINARY], EXAMPLES,
                 env=TERMINAL_ENV, hold=True) as screen:
        walk = Walk(terminal, screen)
        walk.start()
        walk.walk()
        walked = time.monotonic()
        walk.history()
        ended = time.monotonic()
    keys = len(WALK) - 1
    print("\n  %s: start to the top menu %.1f s, %d keys %.1f s (%.2f s a key), the history "
          "%.1f s" % (terminal.name, walk.shown - started, keys, walked - walk.shown,
                      (walked - walk.shown) / keys, ended - walked), file=sys.stderr)
    return ["%s\n    after: %s" % (message, ", ".join(steps) if len(steps) < 5 else
                                    "%s and %d steps more" % (steps[0], len(steps) - 1))
            for message, steps in walk.faults.items()]


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class TerminalsLook(unittest.TestCase):
    def check(self, name):
        terminal = TERMINALS[name]
        if missing(terminal):
            self.skipTest("not installed: %s" % " ".join(missing(terminal)))
        found = walk_faults(terminal)
        if found:
            self.fail("in %s:\n  %s" % (name, "\n  ".join(found)))

    def test_kitty(self):
        self.check("kitty")

    def test_alacritty(self):
        self.check("alacritty")


if __name__ == "__main__":
    unittest.main()
