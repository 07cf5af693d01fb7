"""tests/e2e/tmux_terminal.py: a real terminal for end-to-end tests: a tmux pane of 80x25 on a
tmux server of our own, reached through a private socket in a temporary directory.

The developer's tmux server is never touched: every command names our socket, and cleanup
kills that server alone. Standard library only; the screen's size and how long a wait holds
out come from fixture.py.

    with TmuxTerminal() as term:
        term.run(binary, cwd=fixture)
        term.wait_for_text("keyshow")
        term.send_keys("Up")
        cells = term.capture_cells()      # 25 rows of 80 Cell(char, fg, bg, attrs)

Colours are ANSI numbers as tmux holds them: 0-7 for SGR 30-37/40-47, 8-15 for 90-97/100-107,
16-255 for 38;5;n, an (r, g, b) tuple for 38;2, None for the terminal's default.
fixture.pc_colour gives the number each of catbrowse's PC colours becomes.
"""

import collections
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

from fixture import HEIGHT, WAIT_SECONDS, WIDTH
from pty_terminal import TerminalTimeout  # noqa: F401 - one timeout for both harnesses

Cell = collections.namedtuple("Cell", "char fg bg attrs")

# SGR numbers that turn an attribute on, and those that turn them off.
_ATTR_ON = {1: "bold", 2: "dim", 3: "italic", 4: "underline", 5: "blink", 7: "reverse",
            8: "hidden", 9: "strike", 53: "overline"}
_ATTR_OFF = {21: ("bold",), 22: ("bold", "dim"), 23: ("italic",), 24: ("underline",),
             25: ("blink",), 27: ("reverse",), 28: ("hidden",), 29: ("strike",),
             55: ("overline",)}

_CSI = re.compile(r"\x1b\[([0-9;:]*)([A-Za-z])")

# The VT100 line-drawing set, as far as a test meets it: GNU screen with defbce on, running in
# a terminal whose terminfo has no bce (tmux-256color), draws a cell erased in a colour as
# ESC ( 0 _ ESC ( B, and "_" of that set is a blank.
_LINE_DRAWING = {"_": " "}


class _Pen:
    def __init__(self):
        self.reset()
        self.line_drawing = False  # SO and SI switch it, SGR 0 leaves it

    def reset(self):
        self.fg = None
        self.bg = None
        self.attrs = set()

    def apply(self, params):
        # tmux may write sub-parameters with ':' (4:3 underline styles); only the first counts.
        numbers = [int(p.split(":")[0]) if p.split(":")[0] else 0 for p in params.split(";")]
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n == 0:
                self.reset()
            elif n in _ATTR_ON:
                self.attrs.add(_ATTR_ON[n])
            elif n in _ATTR_OFF:
                self.attrs.difference_update(_ATTR_OFF[n])
            elif 30 <= n <= 37:
                self.fg = n - 30
            elif 90 <= n <= 97:
                self.fg = n - 90 + 8
            elif n == 39:
                self.fg = None
            elif 40 <= n <= 47:
                self.bg = n - 40
            elif 100 <= n <= 107:
                self.bg = n - 100 + 8
            elif n == 49:
                self.bg = None
            elif n in (38, 48, 58):
                colour, used = _extended_colour(numbers[i + 1:])
                if n == 38:
                    self.fg = colour
                elif n == 48:
                    self.bg = colour
                i += used
            i += 1

    def cell(self, char):
        # A blank shows no foreground: tmux keeps none for a cell erased in a colour, and one
        # for a space written in it, and the two look the same.
        return Cell(char, None if char == " " else self.fg, self.bg, frozenset(self.attrs))


def _extended_colour(rest):
    """38;5;n or 38;2;r;g;b: the colour and how many numbers after the 38 it took."""
    if len(rest) >= 2 and rest[0] == 5:
        return rest[1], 2
    if len(rest) >= 4 and rest[0] == 2:
        return tuple(rest[1:4]), 4
    return None, len(rest)


def trailing_blanks_unknown(rows):
    """rows with the blanks at the end of each row made default blanks. capture-pane leaves
    out erased cells past the last cell written on a line, though tmux shows them in the
    colour they were erased in: where a row ends in blanks, their colours cannot be read."""
    blank = Cell(" ", None, None, frozenset())
    out = []
    for row in rows:
        end = len(row)
        while end > 0 and row[end - 1].char == " ":
            end -= 1
        out.append(list(row[:end]) + [blank] * (len(row) - end))
    return out


def parse_capture(text, width=WIDTH, height=HEIGHT):
    """Turns `capture-pane -e -p -N` output into height rows of width Cells.

    tmux carries its pen from one line to the next, so the state does too, and it brackets
    cells of the line-drawing set with SO and SI. Short lines and missing rows are padded with
    default blanks.
    """
    pen = _Pen()
    rows = []
    for line in text.split("\n")[:height]:
        row = []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                match = _CSI.match(line, pos)
                if match:
                    if match.group(2) == "m":
                        pen.apply(match.group(1))
                    pos = match.end()
                    continue
                # Any other escape (a charset switch, say) carries no cell.
                pos += 2
                continue
            if line[pos] in "\x0e\x0f":
                pen.line_drawing = line[pos] == "\x0e"
                pos += 1
                continue
            char = line[pos]
            row.append(pen.cell(_LINE_DRAWING.get(char, char) if pen.line_drawing else char))
            pos += 1
        blank = Cell(" ", None, None, frozenset())
        rows.append((row + [blank] * width)[:width])
    while len(rows) < height:
        rows.append([Cell(" ", None, None, frozenset())] * width)
    return rows


class ShellRun:
    """One command line typed into the pane's shell; its records live in files of their own.

    The program is started through `sh -c 'echo $$ > pid; exec ...'`, so the pid file names
    the program itself, and a signal sent to it reaches nothing else.
    """

    _count = 0

    def __init__(self, term, argv, stdout):
        ShellRun._count += 1
        self.term = term
        self.dir = os.path.join(term.dir, "run%d" % ShellRun._count)
        os.mkdir(self.dir)
        program = " ".join(shlex.quote(a) for a in argv)
        if stdout is not None:
            program += " > " + shlex.quote(stdout)
        inner = "echo $$ > pid; exec %s" % program
        self.line = ("cd %s; stty -g > before; sh -c %s; echo $? > status; stty -g > after;"
                     " echo done > done" % (shlex.quote(self.dir), shlex.quote(inner)))

    def path(self, name):
        """A file of this run: the line runs in its directory, so stdout lands here."""
        return os.path.join(self.dir, name)

    def _read(self, name):
        try:
            with open(self.path(name)) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def pid(self, timeout=WAIT_SECONDS):
        text = self.term.wait_until(lambda: self._read("pid").strip(), timeout,
                                    "the program's pid file")
        return int(text)

    def wait_done(self, timeout=WAIT_SECONDS):
        """Until the shell has run the whole line. Gives (status, modes before, modes after)."""
        self.term.wait_until(lambda: self._read("done") == "done\n", timeout,
                             "the shell to finish the command line")
        return (int(self._read("status")), self._read("before").strip(),
                self._read("after").strip())


class TmuxTerminal:
    """One tmux server, one session "e2e", one pane of WIDTH x HEIGHT."""

    def __init__(self, width=WIDTH, height=HEIGHT):
        if shutil.which("tmux") is None:
            raise RuntimeError("tmux is not installed")
        self.width = width
        self.height = height
        self.dir = tempfile.mkdtemp(prefix="catbrowse-e2e-")
        self.socket = os.path.join(self.dir, "sock")
        self.target = "e2e"
        self._started = False
        try:
            self.tmux("new-session", "-d", "-x", str(width), "-y", str(height), "-s", "e2e",
                      ";", "set-option", "-g", "remain-on-exit", "on",
                      # No "Pane is dead" line: writing it scrolls the program's last screen.
                      ";", "set-option", "-g", "remain-on-exit-format", "",
                      ";", "set-option", "-s", "escape-time", "0",
                      ";", "set-option", "-g", "status", "off",
                      ";", "set-option", "-g", "monitor-bell", "on")
            self._started = True
            size = self.display("#{pane_width}x#{pane_height}")
            if size != "%dx%d" % (width, height):
                raise RuntimeError("tmux gave a pane of %s" % size)
        except BaseException:
            self.close()
            raise

    # Plumbing --------------------------------------------------------------------------

    def tmux(self, *args, check=True):
        """Runs one tmux command on our server; gives its standard output."""
        result = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=10)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s failed (%d): %s"
                               % (" ".join(args), result.returncode, result.stderr.strip()))
        return result.stdout

    def display(self, fmt):
        return self.tmux("display-message", "-p", "-t", self.target, fmt).rstrip("\n")

    def close(self):
        """Kills our server, by its socket, and removes the temporary directory."""
        if self._started:
            self._started = False
            self.tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # What runs in the pane ------------------------------------------------------------

    def run(self, binary, cwd=None, args=()):
        """Replaces whatever runs in the pane by binary, started in cwd (our directory)."""
        command = "cd %s && exec %s" % (shlex.quote(cwd or self.dir),
                                        " ".join(shlex.quote(a) for a in (binary, *args)))
        self.tmux("respawn-pane", "-k", "-t", self.target, command)

    def start_shell(self, cwd=None, prompt="$ "):
        """A plain sh in the pane, for commands typed with type_line. Waits for its prompt."""
        command = "cd %s && exec env PS1=%s ENV= sh" % (shlex.quote(cwd or self.dir),
                                                       shlex.quote(prompt))
        self.tmux("respawn-pane", "-k", "-t", self.target, command)
        self.wait_for_text(prompt.strip())

    def shell_run(self, argv, stdout=None):
        """Types into the shell (start_shell first) a line that records the terminal modes,
        runs argv in the foreground as the shell would, then records its exit status and the
        modes again, all in a directory of its own. stdout names a file there for the program's
        standard output. Gives a ShellRun."""
        run = ShellRun(self, argv, stdout)
        self.type_line(run.line)
        return run

    def type_line(self, line):
        """Types line into the pane, literally, then Enter."""
        self.tmux("send-keys", "-t", self.target, "-l", line)
        self.tmux("send-keys", "-t", self.target, "Enter")

    def send_keys(self, *names):
        """Keys by tmux name: Up, PPage, F1, C-s, Escape, 'x'..."""
        self.tmux("send-keys", "-t", self.target, *names)

    def send_hex(self, data):
        """Raw bytes, in one write to the pane: b"\\x1bOA", or a string "1b 4f 41"."""
        if isinstance(data, (bytes, bytearray)):
            hexes = ["%02x" % b for b in data]
        else:
            hexes = data.split()
        self.tmux("send-keys", "-t", self.target, "-H", *hexes)

    # What the pane shows ---------------------------------------------------------------

    def capture_lines(self):
        """The screen as HEIGHT strings of WIDTH characters."""
        text = self.tmux("capture-pane", "-p", "-N", "-t", self.target)
        lines = text.split("\n")[:self.height]
        lines += [""] * (self.height - len(lines))
        return [(line + " " * self.width)[:self.width] for line in lines]

    def capture_text(self):
        return "\n".join(self.capture_lines())

    def capture_cells(self):
        """The screen as rows of Cell; cells(x, y) style access is row[y - 1][x - 1]."""
        text = self.tmux("capture-pane", "-e", "-p", "-N", "-t", self.target)
        return parse_capture(text, self.width, self.height)

    def picture(self):
        """The screen as rows of (char, fg, bg), to compare with a model's picture."""
        return [[(c.char, c.fg, c.bg) for c in row] for row in self.capture_cells()]

    def wait_for_picture(self, want, what):
        """Until the screen is exactly want (rows of (char, fg, bg)). On giving up, the
        TerminalTimeout names the first cells that differ."""
        try:
            self.wait_until(lambda: self.picture() == want, what=what)
        except TerminalTimeout as timeout:
            got = self.picture()
            wrong = ["(%d, %d): want %r, got %r" % (x + 1, y + 1, want[y][x], got[y][x])
                     for y in range(self.height) for x in range(self.width)
                     if want[y][x] != got[y][x]]
            raise TerminalTimeout("%d cells differ, the first:\n  %s\n%s"
                                  % (len(wrong), "\n  ".join(wrong[:10]), timeout)) from None

    def row_text(self, y, x1=1, x2=None):
        """Row y (1-based), columns x1..x2 inclusive."""
        return self.capture_lines()[y - 1][x1 - 1:(x2 or self.width)]

    def cursor(self):
        """(x, y, visible), 1-based like the program's console cursor."""
        x, y, flag = self.display("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x) + 1, int(y) + 1, flag == "1"

    def pane_dead(self):
        return self.display("#{pane_dead}") == "1"

    def pane_dead_status(self):
        """The exit code of the dead pane's process; None while it runs or when killed."""
        value = self.display("#{pane_dead_status}")
        return int(value) if value else None

    def pane_pid(self):
        return int(self.display("#{pane_pid}"))

    def pane_title(self):
        return self.display("#{pane_title}")

    def alternate_on(self):
        return self.display("#{alternate_on}") == "1"

    def wrap_on(self):
        return self.display("#{wrap_flag}") == "1"

    def bell_flag(self):
        return self.display("#{window_bell_flag}") == "1"

    # Waiting ---------------------------------------------------------------------------

    def wait_until(self, predicate, timeout=WAIT_SECONDS, what="the condition"):
        """Polls predicate until it gives something true, which is returned."""
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise TerminalTimeout("gave up after %.1f s waiting for %s; the screen:\n%s"
                                      % (timeout, what, self.framed_screen()))
            time.sleep(0.02)

    def wait_for_text(self, text, timeout=WAIT_SECONDS):
        return self.wait_until(lambda: text in self.capture_text(), timeout, repr(text))

    def wait_for_exit(self, timeout=WAIT_SECONDS):
        """Until the pane's process has ended and tmux knows how: the pane counts as dead
        once the pty closes, a moment before its exit status arrives."""
        def ended():
            state = self.display("#{pane_dead}:#{pane_dead_status}#{pane_dead_signal}")
            if state == "1:":
                # tmux 3.3a under load may miss the child's end and leave it a zombie until
                # its next SIGCHLD: nudge our own server.
                server = self.display("#{pid}")
                if server.isdigit():
                    os.kill(int(server), signal.SIGCHLD)
            return state not in ("0:", "1:")
        return self.wait_until(ended, timeout, "the pane's process to end")

    def framed_screen(self):
        """The screen with a ruler and row numbers, for failure messages."""
        try:
            lines = self.capture_lines()
        except Exception as error:  # the server may be gone already
            return "(no capture: %s)" % error
        ruler = "    " + "".join(str(x // 10 % 10) if x % 10 == 0 else " "
                                 for x in range(1, self.width + 1))
        ruler2 = "    " + "".join(str(x % 10) for x in range(1, self.width + 1))
        body = ["%2d |%s|" % (y, line) for y, line in enumerate(lines, 1)]
        return "\n".join([ruler, ruler2] + body)
