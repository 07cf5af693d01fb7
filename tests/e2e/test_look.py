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
library only: the screenshot is an XWD file, read here.
"""

import collections
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, EXAMPLES, HEIGHT, WAIT_SECONDS, WIDTH  # noqa: E402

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

# The command line xterm runs: sh WRAPPER run-directory cwd argv... It records the window in
# the run directory, then runs argv in cwd through a shell that records its pid and becomes
# it; once argv has ended, its exit status.
WRAPPER = r"""
run=$1; cd "$2" || exit; shift 2
echo "$WINDOWID" > "$run/window.new" && mv "$run/window.new" "$run/window"
sh -c 'echo $$ > "$0"; exec "$@"' "$run/pid" "$@"
echo $? > "$run/status"
"""


class Picture:
    """A screenshot as xwd writes it (a TrueColor ZPixmap), pixels read on demand."""

    def __init__(self, data):
        fields = [int.from_bytes(data[i:i + 4], "big") for i in range(0, 100, 4)]
        (header_size, version, pixmap_format, _depth, self.width, self.height, _xoffset,
         byte_order, _unit, _bit_order, _pad, bits_per_pixel, self.bytes_per_line,
         visual_class, *masks) = fields[:17]
        colours = fields[19]
        if version != 7 or pixmap_format != 2 or visual_class not in (4, 5) \
                or bits_per_pixel not in (24, 32):
            raise ValueError("not a TrueColor ZPixmap XWD file: version %d, format %d, "
                             "class %d, %d bits" % (version, pixmap_format, visual_class,
                                                    bits_per_pixel))
        self.order = "little" if byte_order == 0 else "big"
        self.step = bits_per_pixel // 8
        self.channels = []
        for mask in masks:
            shift = (mask & -mask).bit_length() - 1
            self.channels.append((mask, shift, (mask >> shift).bit_length()))
        start = header_size + colours * 12  # the colour map's entries are 12 bytes each
        self.pixels = data[start:start + self.bytes_per_line * self.height]
        if len(self.pixels) < self.bytes_per_line * self.height:
            raise ValueError("XWD file cut short")

    def pixel(self, x, y):
        """The (r, g, b) of pixel x, y (0-based), each channel 0-255."""
        at = y * self.bytes_per_line + x * self.step
        value = int.from_bytes(self.pixels[at:at + self.step], self.order)
        return tuple(((value & mask) >> shift) * 255 // ((1 << bits) - 1)
                     for mask, shift, bits in self.channels)

    def cell_size(self):
        """The pixels of one cell: the window is the 80x25 cells and nothing else."""
        if self.width % WIDTH or self.height % HEIGHT:
            raise AssertionError("a window of %dx%d pixels is not 80x25 cells"
                                 % (self.width, self.height))
        return self.width // WIDTH, self.height // HEIGHT

    def colours(self, area):
        """How many pixels of each colour the cells of area (columns, rows) hold."""
        columns, rows = area
        cell_w, cell_h = self.cell_size()
        counts = collections.Counter()
        for row in rows:
            for y in range((row - 1) * cell_h, row * cell_h):
                for column in columns:
                    for x in range((column - 1) * cell_w, column * cell_w):
                        counts[self.pixel(x, y)] += 1
        return counts


def hex_colour(rgb):
    return "#%02X%02X%02X" % rgb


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


class XtermScreen:
    """An Xvfb server on a display of its own, one xterm of 80x25 cells on it running argv in
    cwd. Ends only the processes it started, by their pids."""

    def __init__(self, argv, cwd, theme):
        self.dir = tempfile.mkdtemp(prefix="catbrowse-look-")
        self.xvfb = self.xterm = None
        try:
            self._start_xvfb()
            self._start_xterm(argv, cwd, theme)
        except BaseException:
            self.close()
            raise

    def _log(self, name):
        return open(os.path.join(self.dir, name), "wb")

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            with self._log("xvfb.log") as log:
                self.xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset"],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            # Xvfb writes its display number once it accepts clients.
            number = b""
            deadline = time.monotonic() + WAIT_SECONDS
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise AssertionError("Xvfb gave no display number\n" + self.logs())
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise AssertionError("Xvfb ended at start\n" + self.logs())
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _start_xterm(self, argv, cwd, theme):
        background, foreground = THEMES[theme]
        env = dict(os.environ, DISPLAY=self.display, HOME=self.dir)
        # No resources but xterm's own: nothing from the user's files or the environment.
        for name in ("XENVIRONMENT", "XAPPLRESDIR", "XUSERFILESEARCHPATH", "XFILESEARCHPATH"):
            env.pop(name, None)
        with self._log("xterm.log") as log:
            self.xterm = subprocess.Popen(
                ["xterm", "-fn", FONT, "-xrm", "XTerm*renderFont: false",
                 "-xrm", "XTerm*cursorBlink: false", "-geometry", "80x25+0+0", "-b", "0",
                 "-w", "0", "+sb", "-u8", "-tn", "xterm-256color",
                 "-bg", background, "-fg", foreground,
                 "-e", "sh", "-c", WRAPPER, "sh", self.dir, cwd, *argv],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=env)
        self.window = self._wait(lambda: self._read("window"), "xterm's window")

    def _read(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return ""

    def logs(self):
        """What went on: whether xterm and the program still run, and what the servers and
        xterm wrote."""
        text = []
        if self.xterm is not None:
            text.append("xterm: %s" % ("running" if self.xterm.poll() is None
                                       else "ended (%d)" % self.xterm.returncode))
        if self._read("status"):
            text.append("the program: ended (%s)" % self._read("status"))
        for name in ("xvfb.log", "xterm.log"):
            if self._read(name):
                text.append("%s:\n%s" % (name, self._read(name)))
        return "\n".join(text)

    def _wait(self, predicate, what):
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            value = predicate()
            if value:
                return value
            if self.xterm is not None and self.xterm.poll() is not None:
                raise AssertionError("xterm ended while waiting for %s\n%s"
                                     % (what, self.logs()))
            if time.monotonic() > deadline:
                raise AssertionError("gave up after %.1f s waiting for %s\n%s"
                                     % (WAIT_SECONDS, what, self.logs()))
            time.sleep(0.05)

    def screenshot(self):
        result = subprocess.run(["xwd", "-silent", "-id", self.window],
                                env=dict(os.environ, DISPLAY=self.display),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        if result.returncode != 0:
            raise AssertionError("xwd failed (%d): %s\n%s"
                                 % (result.returncode, result.stderr.decode(errors="replace"),
                                    self.logs()))
        return result.stdout

    def settled(self, ready, what):
        """The screenshot once ready(picture) holds and the next screenshot is the same."""
        last = [None, False]  # the last screenshot, and whether it was ready

        def check():
            data = self.screenshot()
            if last[1] and data == last[0]:
                return Picture(data)
            last[:] = [data, ready(Picture(data))]
            return None
        try:
            return self._wait(check, what)
        except AssertionError as error:
            if last[0] is None:
                raise
            raise AssertionError("%s\nthe last screenshot: %s" % (error, "; ".join(
                "%s %s" % (name, as_text(pair))
                for name, pair in look(Picture(last[0])).items()))) from None

    def close(self):
        if self.xterm is not None:
            if self.xterm.poll() is None:
                # The program first, by the pid its wrapper recorded; xterm ends with it.
                pid = self._read("pid")
                if pid.isdigit() and not self._read("status"):
                    os.kill(int(pid), signal.SIGTERM)
                _end(self.xterm, None, self.xterm.terminate, self.xterm.kill)
            self.xterm = None
        if self.xvfb is not None:
            _end(self.xvfb, self.xvfb.terminate, self.xvfb.kill)
            self.xvfb = None
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def _end(process, *steps):
    """Takes each step in turn (None: none, just the wait) and waits a while after each,
    until process has ended."""
    for step in steps:
        if step is not None:
            step()
        try:
            process.wait(timeout=10)
            return
        except subprocess.TimeoutExpired:
            pass


@unittest.skipIf(MISSING, "not installed: %s" % " ".join(MISSING))
class LookCase(unittest.TestCase):
    def faults(self, argv, theme):
        """What is wrong with the top menu's look once argv, run in examples/, has drawn it."""
        with XtermScreen(argv, EXAMPLES, theme) as screen:
            return faults(screen.settled(drawn, "the top menu, settled"))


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
