"""tests/e2e/x_screen.py: what the tests of real X terminals share: an Xvfb server on a display
of the test's own with one terminal on it running a program through WRAPPER, and the
screenshots xwd takes of the terminal's window, read pixel by pixel.

    with XScreen("xterm", lambda wrapped: ["xterm", "-e", *wrapped], argv, cwd) as screen:
        picture = screen.settled(ready, "what it waits for")

Standard library only: the screenshot is an XWD file, read here. Ends only the processes it
started, by their pids.
"""

import collections
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from fixture import HEIGHT, WAIT_SECONDS, WIDTH

# The command line a terminal runs: sh WRAPPER run-directory cwd then argv... It records the
# window and TERM in the run directory, then runs argv in cwd through a shell that records its
# pid and becomes it; once argv has ended, its exit status. Then the wrapper ends, and the
# terminal with it, or with then "hold" it stays, for a look at what the program left behind.
# The held shell hides its cursor, so that a blink never passes for a change of the screen.
WRAPPER = r"""
run=$1; cd "$2" || exit; then=$3; shift 3
echo "$TERM" > "$run/term"
echo "$WINDOWID" > "$run/window.new" && mv "$run/window.new" "$run/window"
sh -c 'echo $$ > "$0"; exec "$@"' "$run/pid" "$@"
echo $? > "$run/status"
if [ "$then" = hold ]; then printf '\033[?25l'; exec sleep 3600; fi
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
        return self._rgb(self.pixels[at:at + self.step])

    def _rgb(self, raw):
        value = int.from_bytes(raw, self.order)
        return tuple(((value & mask) >> shift) * 255 // ((1 << bits) - 1)
                     for mask, shift, bits in self.channels)

    def block(self, x, y, width, height):
        """How many pixels of each (r, g, b) the rectangle at x, y (0-based) holds. Counts the
        raw pixels first and turns only the distinct ones into colours: a whole screen's worth
        of pixel() calls takes a second."""
        raw = collections.Counter()
        step = self.step
        for row in range(y, y + height):
            at = row * self.bytes_per_line + x * step
            line = self.pixels[at:at + width * step]
            raw.update(line[i:i + step] for i in range(0, len(line), step))
        counts = collections.Counter()
        for value, count in raw.items():
            counts[self._rgb(value)] += count
        return counts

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


class XScreen:
    """An Xvfb server on a display of its own, and on it the terminal called name, started as
    command(wrapped): wrapped is the argv that runs the program argv in cwd through WRAPPER.
    env: what the terminal gets beside the display and a fresh HOME; hold: the terminal
    stays once the program has ended."""

    def __init__(self, name, command, argv, cwd, env=None, hold=False):
        self.name = name
        self.dir = tempfile.mkdtemp(prefix="catbrowse-x-")
        self.xvfb = self.terminal = None
        self.hold = hold
        try:
            self._start_xvfb()
            wrapped = ["sh", "-c", WRAPPER, "sh", self.dir, cwd,
                       "hold" if hold else "end", *argv]
            self._start_terminal(command(wrapped), env or {})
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

    def _start_terminal(self, command, extra):
        # No resources or configuration but the terminal's own: nothing from the user's files
        # or the environment. Sockets and caches go into the run directory too.
        env = dict(os.environ, DISPLAY=self.display, HOME=self.dir, XDG_RUNTIME_DIR=self.dir,
                   **extra)
        for name in ("XENVIRONMENT", "XAPPLRESDIR", "XUSERFILESEARCHPATH", "XFILESEARCHPATH",
                     "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
            env.pop(name, None)
        self.env = env
        with self._log("terminal.log") as log:
            self.terminal = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                             stderr=log, env=env)
        self.window = self.wait(lambda: self.read("window"), "%s's window" % self.name)

    def read(self, name):
        """What the wrapper wrote into the run directory's file name ("" until it has)."""
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return ""

    def logs(self):
        """What went on: whether the terminal and the program still run, and what the server
        and the terminal wrote."""
        text = []
        if self.terminal is not None:
            text.append("%s: %s" % (self.name, "running" if self.terminal.poll() is None
                                    else "ended (%d)" % self.terminal.returncode))
        if self.read("status"):
            text.append("the program: ended (%s)" % self.read("status"))
        for name in ("xvfb.log", "terminal.log"):
            if self.read(name):
                text.append("%s:\n%s" % (name, self.read(name)))
        return "\n".join(text)

    def wait(self, predicate, what):
        """predicate()'s value once it is true; fails after WAIT_SECONDS."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            value = predicate()
            if value:
                return value
            if self.terminal is not None and self.terminal.poll() is not None:
                raise AssertionError("%s ended while waiting for %s\n%s"
                                     % (self.name, what, self.logs()))
            if time.monotonic() > deadline:
                raise AssertionError("gave up after %.1f s waiting for %s\n%s"
                                     % (WAIT_SECONDS, what, self.logs()))
            time.sleep(0.05)

    def x(self, *argv, **options):
        """Runs an X client (xwd, xdotool) on the display; its completed process."""
        return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30, **options)

    def screenshot(self):
        result = self.x("xwd", "-silent", "-id", self.window)
        if result.returncode != 0:
            raise AssertionError("xwd failed (%d): %s\n%s"
                                 % (result.returncode, result.stderr.decode(errors="replace"),
                                    self.logs()))
        return result.stdout

    def settled(self, ready, what, describe=None):
        """The screenshot once ready(picture) holds and the next screenshot is the same;
        describe(picture) says what the last one showed when the wait gives up."""
        last = [None, False]  # the last screenshot, and whether it was ready

        def check():
            data = self.screenshot()
            if last[1] and data == last[0]:
                return Picture(data)
            last[:] = [data, ready(Picture(data))]
            return None
        try:
            return self.wait(check, what)
        except AssertionError as error:
            if last[0] is None or describe is None:
                raise
            raise AssertionError("%s\nthe last screenshot: %s"
                                 % (error, describe(Picture(last[0])))) from None

    def close(self):
        if self.terminal is not None:
            if self.terminal.poll() is None:
                # The program first, by the pid its wrapper recorded; unless held, the
                # terminal ends with it.
                pid = self.read("pid")
                if pid.isdigit() and not self.read("status"):
                    os.kill(int(pid), signal.SIGTERM)
                steps = () if self.hold else (None,)
                end(self.terminal, *steps, self.terminal.terminate, self.terminal.kill)
            self.terminal = None
        if self.xvfb is not None:
            end(self.xvfb, self.xvfb.terminate, self.xvfb.kill)
            self.xvfb = None
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def end(process, *steps):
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
