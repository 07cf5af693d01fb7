#!/usr/bin/env python3
"""bench/terminal_bench.py: what catbrowse costs a terminal, next to programs that do the same job.

catbrowse and the anchors run in a pseudo-terminal of 80x25 that this script holds the master
side of, one session after the other, alternating them run by run. Each session plays the same
keys and times them with time.monotonic():

    first paint    exec to the last byte of the first burst of output (the output is taken as
                   done once it has been quiet for QUIET seconds), and that burst's bytes
    bar move       Down with no scrolling: bytes sent, and latency from the key's write to the
                   last byte of the answer
    scroll step    Down that scrolls one line: in the menu once the bar stands on the bottom
                   row, and in the topic viewer (less for the anchor)
    Esc            a lone ESC byte to the first byte of the answer
    peak RSS       VmHWM from /proc/PID/status just before the key that ends the program, and
                   ru_maxrss of the whole session from os.wait4 (KiB). ru_maxrss also holds
                   what the forked child of this script had resident before its exec (Linux
                   keeps the larger of the two across exec), so it cannot go below that floor:
                   grep's row shows it. VmHWM counts the program's own memory alone.

For each update the script also feeds the output to a small terminal of its own and reports
the cells that changed on the screen, and the glyphs that were sent to change them: far more
bytes than changed cells means redrawing, far fewer means the terminal was asked to scroll.

Anchors: dialog --menu and whiptail --menu (the same 30 items), less (the same 600 lines of
70 characters), grep (the floor: exec to one line of output). A missing anchor is installed
with apt-get when running as root with CI set or --install given, otherwise skipped with a note.

Standard library only. Every child is started by this script in a session of its own and is
ended by its pid; nothing else is ever signalled.

    python3 bench/terminal_bench.py                  # every program, 7 runs
    python3 bench/terminal_bench.py --only catbrowse --runs 3
    python3 bench/terminal_bench.py --binary build-bench/app/catbrowse --output /tmp/table.md
"""

import argparse
import atexit
import errno
import fcntl
import os
import platform as host
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

WIDTH = 80
HEIGHT = 25
QUIET = 0.100  # seconds of silence that end a burst of output
ANSWER_TIMEOUT = 5.0  # a key that gets no answer in this long is recorded as unanswered
ITEM_COUNT = 30
TEXT_LINES = 600
TEXT_WIDTH = 70
MENU_SCROLLS = 3  # Downs past the bottom row, each a scroll step
VIEWER_SCROLLS = 5

# catbrowse's menu window shows 18 items (ui/menu.h MenuRows). dialog and whiptail are given a
# list of 16 rows, the most their box holds on 25 lines with a line of text and the buttons.
CATBROWSE_MENU_ROWS = 18
ANCHOR_MENU_ROWS = 16

KEY_ENTER = b"\r"
KEY_ESC = b"\x1b"
KEY_F10 = b"\x1b[21~"

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The package each anchor program comes in.
ANCHOR_PACKAGES = {"dialog": "dialog", "whiptail": "whiptail", "less": "less", "grep": "grep"}


# ---------------------------------------------------------------------------------------------
# Children: started in a session of their own on the pty, ended by pid only.

_live_children = set()


def _end_child(pid):
    """Ends one child we started: TERM, a moment, then KILL. Reaps it either way."""
    for sig, grace in ((signal.SIGTERM, 1.0), (signal.SIGKILL, 5.0)):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            try:
                done, _ = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                done = pid
            if done == pid:
                _live_children.discard(pid)
                return
            time.sleep(0.01)
    _live_children.discard(pid)


def _end_all_children():
    for pid in list(_live_children):
        _end_child(pid)


atexit.register(_end_all_children)


def _on_signal(signum, _frame):
    _end_all_children()
    sys.exit(128 + signum)


class Session:
    """One program on a fresh 80x25 pty: keys in, timed bursts of output back."""

    def __init__(self, argv, cwd, env):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", HEIGHT, WIDTH, 0, 0))
        # The clock starts at the exec itself, not at the fork: a pipe that closes on exec
        # tells the moment, so the cost of forking this script is not counted.
        exec_seen, exec_tell = os.pipe2(os.O_CLOEXEC)
        pid = os.fork()
        if pid == 0:  # the child: the slave becomes its controlling terminal and stdio
            try:
                os.close(master)
                os.close(exec_seen)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                os.chdir(cwd)
                # Python ignores SIGPIPE; an ignored signal would stay ignored across exec.
                signal.signal(signal.SIGPIPE, signal.SIG_DFL)
                os.execvpe(argv[0], argv, env)
            except BaseException:  # noqa: BLE001 - nothing may return into the parent's code
                os._exit(127)
        _live_children.add(pid)
        os.close(exec_tell)
        os.read(exec_seen, 1)  # end of file: the child has exec'd (or died trying)
        self.start = time.monotonic()
        os.close(exec_seen)
        os.close(slave)
        self.pid = pid
        self.master = master
        self.eof = False
        self.rusage = None
        self.status = None
        self.keypad_ss3 = False  # DECCKM as the program last set it: arrows as ESC O x
        self.screen = Screen()

    def _take(self, data):
        self.screen.feed(data)
        # DECCKM: the last of set/reset in the stream decides how a real terminal sends arrows.
        on, off = data.rfind(b"\x1b[?1h"), data.rfind(b"\x1b[?1l")
        if on != off:
            self.keypad_ss3 = on > off

    def _read_ready(self, timeout):
        """Bytes that arrive within timeout seconds, with the time they were read; b"" if none."""
        if self.eof:
            return b"", None
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return b"", None
        try:
            data = os.read(self.master, 65536)
        except OSError as error:
            if error.errno != errno.EIO:  # EIO: the slave side is closed, the child is gone
                raise
            data = b""
        now = time.monotonic()
        if not data:
            self.eof = True
            return b"", None
        self._take(data)
        return data, now

    def burst(self, since, timeout=ANSWER_TIMEOUT):
        """Reads until QUIET seconds pass after the last byte. Gives (bytes, first, last) with
        times relative to since; first and last are None when nothing came within timeout."""
        data = bytearray()
        first = last = None
        deadline = time.monotonic() + timeout
        while not self.eof:
            now = time.monotonic()
            wait = (last + QUIET - now) if last is not None else (deadline - now)
            if wait <= 0:
                break
            chunk, when = self._read_ready(wait)
            if when is None:
                continue  # silence or the end: the next round decides
            if first is None:
                first = when
            last = when
            data += chunk
        def relative(moment):
            return None if moment is None else moment - since

        return bytes(data), relative(first), relative(last)

    def send(self, key):
        """Writes a key and reads its answer: (bytes, first, last), times from the write."""
        os.write(self.master, key)
        sent = time.monotonic()
        return self.burst(sent)

    def peak_kib(self):
        """VmHWM: the peak resident set of the program's own memory since its exec. Unlike
        ru_maxrss it leaves out the pages of this script that the forked child held until then."""
        try:
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except (OSError, ValueError):
            pass
        return None

    def down_key(self):
        return b"\x1bOB" if self.keypad_ss3 else b"\x1b[B"

    def finish(self, timeout=5.0):
        """Waits for the child to exit on its own, draining the pty, and keeps its rusage."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                _live_children.discard(self.pid)
                self.status, self.rusage = status, usage
                break
            self._read_ready(0.02)
        self.close()
        return self.rusage is not None

    def close(self):
        if self.pid in _live_children:
            _end_child(self.pid)
        if self.master is not None:
            os.close(self.master)
            self.master = None


# ---------------------------------------------------------------------------------------------
# A small screen: enough of a terminal to know what the programs drew, and to count cells.

# SGR numbers that turn an attribute on, and those that turn attributes off.
_SGR_ON = {1: 1, 2: 2, 3: 4, 4: 8, 5: 16, 7: 32, 8: 64, 9: 128}
_SGR_OFF = {21: 1, 22: 1 | 2, 23: 4, 24: 8, 25: 16, 27: 32, 28: 64, 29: 128}
# The DEC special graphics set, as ncurses and slang draw lines after ESC ( 0.
_DEC_GRAPHICS = dict(zip("`afgjklmnqtuvwx~", "◆▒°±┘┐┌└┼─├┤┴┬│·"))
_DEFAULT_PEN = (None, None, 0)  # foreground, background, attribute bits


class Screen:
    """An 80x25 grid of cells (character, pen) fed with the programs' output. Knows cursor
    moves, erases, scroll regions, REP, the line operations ncurses and slang use, SGR colours
    and attributes, and the line-drawing set; enough to tell what changed on the screen."""

    def __init__(self):
        self.rows = [self._blank_row(_DEFAULT_PEN) for _ in range(HEIGHT)]
        self.row = self.col = 0
        self.top, self.bottom = 0, HEIGHT - 1
        self.autowrap = True
        self.pending_wrap = False
        self.pen = _DEFAULT_PEN
        self.graphics = False  # G0 holds the line-drawing set
        self.last_char = " "
        self.saved = (0, 0, _DEFAULT_PEN)
        self.state = "text"
        self.params = ""
        self.utf8 = bytearray()
        self.glyphs = 0  # printable characters received, REP repeats included

    @staticmethod
    def _blank_row(pen):
        return [(" ", pen)] * WIDTH

    def _erase_pen(self):
        # xterm-256color has bce: an erased cell takes the background in force, nothing else.
        return (None, self.pen[1], 0)

    def text(self, row):
        return "".join(ch for ch, _pen in self.rows[row])

    def dump(self):
        return "\n".join(self.text(r).rstrip() for r in range(HEIGHT))

    def contains(self, words):
        return any(words in self.text(r) for r in range(HEIGHT))

    def snapshot(self):
        return [row[:] for row in self.rows]

    def changed_cells(self, before):
        return sum(a != b for old, new in zip(before, self.rows) for a, b in zip(old, new))

    def floor_bytes(self):
        """The UTF-8 bytes of the 2000 characters shown: what drawing this picture on a
        cleared terminal costs without a single escape sequence."""
        return sum(len(ch.encode("utf-8")) for row in self.rows for ch, _pen in row)

    def _scroll_up(self, n=1):
        for _ in range(n):
            del self.rows[self.top]
            self.rows.insert(self.bottom, self._blank_row(self._erase_pen()))

    def _scroll_down(self, n=1):
        for _ in range(n):
            del self.rows[self.bottom]
            self.rows.insert(self.top, self._blank_row(self._erase_pen()))

    def _line_feed(self):
        if self.row == self.bottom:
            self._scroll_up()
        elif self.row < HEIGHT - 1:
            self.row += 1

    def _put(self, ch):
        self.glyphs += 1
        if self.graphics:
            ch = _DEC_GRAPHICS.get(ch, ch)
        if self.pending_wrap and self.autowrap:
            self.col = 0
            self._line_feed()
        self.pending_wrap = False
        self.rows[self.row][self.col] = (ch, self.pen)
        self.last_char = ch
        if self.col < WIDTH - 1:
            self.col += 1
        else:
            self.pending_wrap = True

    def feed(self, data):
        for byte in data:
            self._byte(byte)

    def _byte(self, b):
        if self.state == "esc":
            self._escape(b)
            return
        if self.state == "csi":
            if 0x40 <= b <= 0x7E:
                self.state = "text"
                self._csi(self.params, chr(b))
            else:
                self.params += chr(b)
            return
        if self.state == "osc":
            if b in (0x07, 0x9C):
                self.state = "text"
            elif b == 0x1B:
                self.state = "osc_esc"
            return
        if self.state == "osc_esc":
            self.state = "text"
            return
        if self.state in ("g0", "g1"):
            if self.state == "g0":
                self.graphics = chr(b) == "0"
            self.state = "text"
            return
        if b == 0x1B:
            self.state = "esc"
            self.utf8.clear()
        elif b < 0x20 or b == 0x7F:
            self._control(b)
        elif b < 0x80:
            self._put(chr(b))
        else:
            self.utf8.append(b)
            lead = self.utf8[0]
            need = 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4
            if len(self.utf8) >= need:
                self._put(self.utf8.decode("utf-8", "replace"))
                self.utf8.clear()

    def _control(self, b):
        if b == 0x0D:
            self.col, self.pending_wrap = 0, False
        elif b in (0x0A, 0x0B, 0x0C):
            self._line_feed()
        elif b == 0x08:
            self.col, self.pending_wrap = max(0, self.col - 1), False
        elif b == 0x09:
            self.col = min(WIDTH - 1, (self.col // 8 + 1) * 8)

    def _escape(self, b):
        c = chr(b)
        self.state = "text"
        if c == "[":
            self.state, self.params = "csi", ""
        elif c == "]":
            self.state = "osc"
        elif c == "(":
            self.state = "g0"
        elif c in ")*+":
            self.state = "g1"
        elif c == "M":  # reverse index
            if self.row == self.top:
                self._scroll_down()
            elif self.row > 0:
                self.row -= 1
        elif c == "D":
            self._line_feed()
        elif c == "E":
            self.col = 0
            self._line_feed()
        elif c == "7":
            self.saved = (self.row, self.col, self.pen)
        elif c == "8":
            self.row, self.col, self.pen = self.saved
        elif c == "c":
            glyphs = self.glyphs
            self.__init__()
            self.glyphs = glyphs

    def _sgr(self, params):
        fields = [int(p) if p.isdigit() else 0 for p in params.replace(":", ";").split(";")]
        fg, bg, bits = self.pen
        i = 0
        while i < len(fields):
            code = fields[i]
            if code == 0:
                fg, bg, bits = _DEFAULT_PEN
            elif code in _SGR_ON:
                bits |= _SGR_ON[code]
            elif code in _SGR_OFF:
                bits &= ~_SGR_OFF[code]
            elif 30 <= code <= 37 or 90 <= code <= 97:
                fg = code
            elif code == 39:
                fg = None
            elif 40 <= code <= 47 or 100 <= code <= 107:
                bg = code
            elif code == 49:
                bg = None
            elif code in (38, 48) and i + 1 < len(fields):
                width = 3 if fields[i + 1] == 5 else 5
                colour = tuple(fields[i:i + width])
                fg, bg = (colour, bg) if code == 38 else (fg, colour)
                i += width - 1
            i += 1
        self.pen = (fg, bg, bits)

    def _csi(self, params, final):
        private = params[:1] in ("?", ">", "=")
        fields = [int(p) if p.isdigit() else 0 for p in params.lstrip("?>=").split(";")]
        n = fields[0] or 1
        if final == "m" and not private:
            self._sgr(params)
            return
        self.pending_wrap = False
        if private:
            if final in "hl" and 7 in fields:
                self.autowrap = final == "h"
            return
        if final in "Hf":
            row = fields[0] or 1
            col = (fields[1] if len(fields) > 1 else 0) or 1
            self.row, self.col = min(row, HEIGHT) - 1, min(col, WIDTH) - 1
        elif final == "A":
            self.row = max(0, self.row - n)
        elif final in "Be":
            self.row = min(HEIGHT - 1, self.row + n)
        elif final in "Ca":
            self.col = min(WIDTH - 1, self.col + n)
        elif final == "D":
            self.col = max(0, self.col - n)
        elif final in "G`":
            self.col = min(WIDTH, n) - 1
        elif final == "d":
            self.row = min(HEIGHT, n) - 1
        elif final == "J":
            blank = (" ", self._erase_pen())
            mode = fields[0]
            if mode == 0:
                self.rows[self.row][self.col:] = [blank] * (WIDTH - self.col)
                for r in range(self.row + 1, HEIGHT):
                    self.rows[r] = [blank] * WIDTH
            elif mode == 1:
                self.rows[self.row][: self.col + 1] = [blank] * (self.col + 1)
                for r in range(self.row):
                    self.rows[r] = [blank] * WIDTH
            else:
                self.rows = [[blank] * WIDTH for _ in range(HEIGHT)]
        elif final == "K":
            blank = (" ", self._erase_pen())
            mode = fields[0]
            line = self.rows[self.row]
            if mode == 0:
                line[self.col:] = [blank] * (WIDTH - self.col)
            elif mode == 1:
                line[: self.col + 1] = [blank] * (self.col + 1)
            else:
                self.rows[self.row] = [blank] * WIDTH
        elif final == "X":
            end = min(WIDTH, self.col + n)
            self.rows[self.row][self.col:end] = [(" ", self._erase_pen())] * (end - self.col)
        elif final == "b":  # REP: the last glyph n more times
            for _ in range(n):
                self._put(self.last_char)
        elif final == "r":
            top = fields[0] or 1
            bottom = (fields[1] if len(fields) > 1 else 0) or HEIGHT
            self.top, self.bottom = top - 1, bottom - 1
            self.row = self.col = 0
        elif final == "S":
            self._scroll_up(n)
        elif final == "T":
            self._scroll_down(n)
        elif final in "LM" and self.top <= self.row <= self.bottom:
            saved_top = self.top
            self.top = self.row
            if final == "L":
                self._scroll_down(n)
            else:
                self._scroll_up(n)
            self.top = saved_top
        elif final == "P":
            line = self.rows[self.row]
            del line[self.col:self.col + n]
            line.extend([(" ", self._erase_pen())] * (WIDTH - len(line)))
        elif final == "@":
            line = self.rows[self.row]
            for _ in range(n):
                line.insert(self.col, (" ", self._erase_pen()))
            del line[WIDTH:]


def glyph_count(data):
    """Printable characters in a stream, outside escape sequences (REP counts once)."""
    screen = Screen()
    screen.feed(data)
    return screen.glyphs


# ---------------------------------------------------------------------------------------------
# Fixtures: the same 30 items and the same 600 lines for every program.

TOPIC_WORDS = ("accounts ledger invoice reminder balance quarter report summary archive index "
               "supplier customer order delivery payment receipt budget forecast audit tax "
               "margin stock transfer journal entry credit debit total period closing annual "
               "monthly review figure table notes appendix draft final copy").split()


def item_texts():
    names = ("Letters", "Invoices", "Reminders", "Orders", "Deliveries", "Payments", "Receipts",
             "Budgets", "Forecasts", "Audits", "Taxes", "Margins", "Stock", "Transfers",
             "Journals", "Credits", "Debits", "Totals", "Periods", "Closings", "Annual reports",
             "Monthly reviews", "Figures", "Tables", "Notes", "Appendices", "Drafts", "Copies",
             "Archives", "Indexes")
    return [f"{name} and their records, part {n:02d}" for n, name in enumerate(names, 1)]


def text_lines():
    """600 lines of exactly 70 characters of varied words, the same on every run."""
    state = 12345
    lines = []
    for number in range(1, TEXT_LINES + 1):
        words = [f"{number:03d}"]
        while len(" ".join(words)) < TEXT_WIDTH:
            state = (state * 1103515245 + 12345) % 2**31
            words.append(TOPIC_WORDS[state % len(TOPIC_WORDS)])
        line = " ".join(words)[:TEXT_WIDTH]
        lines.append(line[:-1] + "." if line.endswith(" ") else line)
    return lines


def write_fixture(directory):
    """katalog.txt, doc.txt (CR LF, for catbrowse) and plain.txt (LF, for less and grep).
    Each top item but item 2 (whose items lead to third-level menus) has a list of 30 leaves
    that open section 1 of doc.txt."""
    items = item_texts()
    crlf = "\r\n"
    catalogue = [*items]
    for top in range(1, ITEM_COUNT + 1):
        if top == 2:
            continue
        catalogue.append(f"={top:02d}0000")
        catalogue += [f"{text}#doc" for text in items]
    catalogue.append("=")
    lines = text_lines()
    with open(os.path.join(directory, "katalog.txt"), "wb") as out:
        out.write((crlf.join(catalogue) + crlf).encode("ascii"))
    with open(os.path.join(directory, "doc.txt"), "wb") as out:
        out.write(("=1=" + crlf + crlf.join(lines) + crlf + "=" + crlf).encode("ascii"))
    with open(os.path.join(directory, "plain.txt"), "wb") as out:
        out.write(("\n".join(lines) + "\n").encode("ascii"))
    return items, lines


# ---------------------------------------------------------------------------------------------
# Scenarios: one session each, a dict of measure -> list of samples, and notes.

class Samples:
    def __init__(self):
        self.values = {}
        self.notes = []

    def add(self, measure, value):
        if value is not None:
            self.values.setdefault(measure, []).append(value)

    def note(self, text):
        if text not in self.notes:
            self.notes.append(text)


def record_first_paint(session, samples, label="first paint"):
    data, _first, last = session.burst(session.start)
    if last is None:
        samples.note(f"{label}: no output within {ANSWER_TIMEOUT:.0f} s")
        return data
    samples.add("first paint ms", last * 1000)
    samples.add("first paint bytes", len(data))
    return data


def record_key(session, samples, key, measure, answer="last"):
    before = session.screen.snapshot()
    data, first, last = session.send(key)
    if first is None:
        samples.note(f"{measure}: no answer within {ANSWER_TIMEOUT:.0f} s")
        return data
    samples.add(f"{measure} bytes", len(data))
    samples.add(f"{measure} cells", session.screen.changed_cells(before))
    samples.add(f"{measure} glyphs", glyph_count(data))
    samples.add(f"{measure} ms", (last if answer == "last" else first) * 1000)
    return data


def record_peak(session, samples):
    """Before the key that ends the program: its VmHWM is gone once it has exited."""
    samples.add("VmHWM KiB", session.peak_kib())


def finish(session, samples, quit_key=None):
    if quit_key is not None and not session.eof:
        record_peak(session, samples)
        os.write(session.master, quit_key)
    if session.finish():
        samples.add("ru_maxrss KiB", session.rusage.ru_maxrss)
    else:
        samples.note("did not exit on its quit key; ended by pid, no RSS figure")


def run_catbrowse(binary, workdir, env, items, lines, samples):
    session = Session([binary], workdir, env)
    try:
        record_first_paint(session, samples)
        if not session.screen.contains(items[0]):
            samples.note("first paint did not show the first item")
        samples.add("first paint floor bytes", session.screen.floor_bytes())
        for _ in range(CATBROWSE_MENU_ROWS - 1):
            record_key(session, samples, session.down_key(), "bar move")
        for _ in range(MENU_SCROLLS):
            record_key(session, samples, session.down_key(), "menu scroll")
        selected = CATBROWSE_MENU_ROWS + MENU_SCROLLS
        if session.screen.contains(items[0]) or not session.screen.contains(items[selected - 1]):
            samples.note("the menu did not scroll as expected")
        session.send(KEY_ENTER)  # the list under the selected top item
        session.send(KEY_ENTER)  # its first leaf: the viewer on section 1 of doc.txt
        if not session.screen.contains(lines[0]):
            samples.note("the viewer did not open on the text")
        for _ in range(VIEWER_SCROLLS):
            record_key(session, samples, session.down_key(), "viewer scroll")
        if not session.screen.contains(lines[VIEWER_SCROLLS]) or session.screen.contains(
                lines[VIEWER_SCROLLS - 1]):
            samples.note("the viewer did not scroll as expected")
        record_key(session, samples, KEY_ESC, "Esc", answer="first")
        if not session.screen.contains(items[0]):
            samples.note("Esc did not bring the menu back")
        finish(session, samples, KEY_F10)
        if session.status is not None and os.waitstatus_to_exitcode(session.status) != 0:
            samples.note(f"F10 ended it with {os.waitstatus_to_exitcode(session.status)}")
    finally:
        session.close()


def run_menu_anchor(argv, workdir, env, items, samples):
    """dialog and whiptail: the bar to the bottom row, a few scroll steps, then Esc, which
    ends them."""
    session = Session(argv, workdir, env)
    try:
        record_first_paint(session, samples)
        if not session.screen.contains(items[0]):
            samples.note("first paint did not show the first item")
        for _ in range(ANCHOR_MENU_ROWS - 1):
            record_key(session, samples, session.down_key(), "bar move")
        for _ in range(MENU_SCROLLS):
            record_key(session, samples, session.down_key(), "menu scroll")
        if session.screen.contains(items[0]) or not session.screen.contains(
                items[ANCHOR_MENU_ROWS + MENU_SCROLLS - 1]):
            samples.note("the menu did not scroll as expected")
        record_peak(session, samples)
        record_key(session, samples, KEY_ESC, "Esc", answer="first")
        finish(session, samples)
    finally:
        session.close()


def run_less(workdir, env, lines, samples):
    session = Session(["less", "plain.txt"], workdir, env)
    try:
        record_first_paint(session, samples)
        if not session.screen.contains(lines[0]):
            samples.note("first paint did not show the text")
        for _ in range(VIEWER_SCROLLS):
            record_key(session, samples, session.down_key(), "viewer scroll")
        if not session.screen.contains(lines[VIEWER_SCROLLS + HEIGHT - 2]):
            samples.note("less did not scroll as expected")
        finish(session, samples, b"q")
    finally:
        session.close()


def run_grep(workdir, env, lines, samples):
    session = Session(["grep", "-m1", lines[TEXT_LINES // 2][:20], "plain.txt"], workdir, env)
    try:
        data, _first, last = session.burst(session.start)
        if last is None:
            samples.note("no output")
        else:
            samples.add("first paint ms", last * 1000)
            samples.add("first paint bytes", len(data))
        finish(session, samples)
    finally:
        session.close()


# ---------------------------------------------------------------------------------------------
# Programs, installation, the table.

def child_env(home, extra=None):
    env = {
        "PATH": os.environ.get("PATH", "/usr/local/bin:/usr/bin:/bin"),
        "HOME": home,  # an empty home: no ~/.dialogrc or ~/.lesskey of the developer's
        "TERM": "xterm-256color",
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "LESSHISTFILE": "-",
    }
    env.update(extra or {})
    return env


def ensure_anchors(names, install):
    """The anchors found on PATH, installing the missing ones when allowed; notes for the rest."""
    missing = [name for name in names if shutil.which(name) is None]
    notes = []
    if missing and install and os.geteuid() == 0:
        packages = sorted({ANCHOR_PACKAGES[name] for name in missing})
        command = ["apt-get", "install", "-y", "--no-install-recommends", *packages]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        if subprocess.run(command, env=env, stdout=subprocess.DEVNULL).returncode != 0:
            subprocess.run(["apt-get", "update"], env=env, stdout=subprocess.DEVNULL)
            subprocess.run(command, env=env, stdout=subprocess.DEVNULL)
    elif missing and install:
        notes.append("installing anchors needs root")
    found = []
    for name in names:
        if shutil.which(name) is None:
            how = "" if install else " (run as root with CI=true or --install to install it)"
            notes.append(f"{name}: not installed, skipped{how}")
        else:
            found.append(name)
    return found, notes


def program_version(name):
    commands = {"dialog": ["dialog", "--version"], "whiptail": ["whiptail", "--version"],
                "less": ["less", "--version"], "grep": ["grep", "--version"]}
    try:
        result = subprocess.run(commands[name], capture_output=True, text=True, timeout=5)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    text = (result.stdout or result.stderr).strip().splitlines()
    return text[0].replace("Version: ", "") if text else "?"


def menu_argv(program, items):
    pairs = []
    for n, text in enumerate(items, 1):
        pairs += [str(n), text]
    no_tags = "--no-tags" if program == "dialog" else "--notags"
    return [program, no_tags, "--menu", "Choose a topic", "23", "60", str(ANCHOR_MENU_ROWS),
            *pairs]


# Rows of the table: label, measure, unit. A row lists every program that has samples for it.
TABLE_ROWS = [
    ("First paint: exec to screen drawn", "first paint ms", "ms"),
    ("First paint: bytes", "first paint bytes", "B"),
    ("Bar move (Down, no scroll): bytes", "bar move bytes", "B"),
    ("Bar move: cells changed", "bar move cells", ""),
    ("Bar move: glyphs sent", "bar move glyphs", ""),
    ("Bar move: key to last byte", "bar move ms", "ms"),
    ("Menu scroll step: bytes", "menu scroll bytes", "B"),
    ("Menu scroll step: cells changed", "menu scroll cells", ""),
    ("Menu scroll step: glyphs sent", "menu scroll glyphs", ""),
    ("Menu scroll step: key to last byte", "menu scroll ms", "ms"),
    ("Viewer scroll step: bytes", "viewer scroll bytes", "B"),
    ("Viewer scroll step: cells changed", "viewer scroll cells", ""),
    ("Viewer scroll step: glyphs sent", "viewer scroll glyphs", ""),
    ("Viewer scroll step: key to last byte", "viewer scroll ms", "ms"),
    ("Esc: ESC byte to first answering byte", "Esc ms", "ms"),
    ("Peak resident memory: VmHWM before quitting", "VmHWM KiB", "KiB"),
    ("Peak resident memory: ru_maxrss from wait4", "ru_maxrss KiB", "KiB"),
]

# The ESCDELAY=25 session of dialog differs from the plain one only in its Esc.
ROWS_OF_VARIANT = {"dialog ESCDELAY=25": {"Esc ms"}}


def fmt(value, unit):
    if value is None:
        return "-"
    if unit == "ms":
        return f"{value:.1f} ms"
    if unit == "KiB":
        return f"{value:,.0f} KiB"
    if unit == "B":
        return f"{value:,.0f} B"
    return f"{value:,.0f}"


def build_table(results, programs, runs):
    lines = ["| Measure | Program | Median | Min – max | Samples | catbrowse ÷ this |",
             "|---|---|---:|---:|---:|---:|"]
    base = results.get("catbrowse")
    for label, key, unit in TABLE_ROWS:
        base_median = None
        if base and base.values.get(key):
            base_median = statistics.median(base.values[key])
        for program in programs:
            values = results[program].values.get(key)
            if not values or key not in ROWS_OF_VARIANT.get(program, {key}):
                continue
            median = statistics.median(values)
            ratio = "-" if program == "catbrowse" or not base_median or not median else (
                f"{base_median / median:.2f}")
            spread = f"{fmt(min(values), unit)} – {fmt(max(values), unit)}"
            lines.append(f"| {label} | {program} | {fmt(median, unit)} | {spread} | "
                         f"{len(values)} | {ratio} |")
    if base and base.values.get("first paint floor bytes") and base.values.get(
            "first paint bytes"):
        floor = statistics.median(base.values["first paint floor bytes"])
        paint = statistics.median(base.values["first paint bytes"])
        lines.append(f"| First paint floor: UTF-8 of the 2000 cells | catbrowse | "
                     f"{fmt(floor, 'B')} | - | {len(base.values['first paint floor bytes'])} | "
                     f"paint ÷ floor {paint / floor:.2f} |")
    return "\n".join(lines)


def machine_line():
    model = "?"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"nproc {len(os.sched_getaffinity(0))}, {host.machine()}, {model}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default=os.path.join(REPO_ROOT, "build", "app", "catbrowse"),
                        help="the catbrowse to measure (default: build/app/catbrowse)")
    parser.add_argument("--runs", type=int, default=7, help="sessions per program (default 7)")
    parser.add_argument("--only", choices=["catbrowse"], help="measure catbrowse alone")
    parser.add_argument("--install", action="store_true",
                        help="install missing anchors with apt-get (root only; also with CI set)")
    parser.add_argument("--output", help="also write the table to this file")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"terminal_bench: no catbrowse at {binary}; build it first "
                 "(cmake -S . -B build && cmake --build build) or pass --binary")

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, _on_signal)

    ci = os.environ.get("CI", "").lower() not in ("", "0", "false", "no")
    notes = []
    anchors = []
    if args.only is None:
        anchors, notes = ensure_anchors(["dialog", "whiptail", "less", "grep"],
                                        args.install or ci)
    if args.runs < 7:
        notes.append(f"{args.runs} run(s) only; medians want at least 7")

    programs = ["catbrowse"]
    if "dialog" in anchors:
        programs += ["dialog", "dialog ESCDELAY=25"]
    programs += [name for name in ("whiptail", "less", "grep") if name in anchors]
    results = {program: Samples() for program in programs}

    workdir = tempfile.mkdtemp(prefix="catbrowse-bench-")
    try:
        items, lines = write_fixture(workdir)
        env = child_env(workdir)
        scenarios = {
            "catbrowse": lambda s: run_catbrowse(binary, workdir, env, items, lines, s),
            "dialog": lambda s: run_menu_anchor(menu_argv("dialog", items), workdir, env,
                                                items, s),
            "dialog ESCDELAY=25": lambda s: run_menu_anchor(
                menu_argv("dialog", items), workdir, child_env(workdir, {"ESCDELAY": "25"}),
                items, s),
            "whiptail": lambda s: run_menu_anchor(menu_argv("whiptail", items), workdir, env,
                                                  items, s),
            "less": lambda s: run_less(workdir, env, lines, s),
            "grep": lambda s: run_grep(workdir, env, lines, s),
        }
        for run in range(args.runs):
            # A different program goes first in each run, so none always meets a cold cache.
            order = programs[run % len(programs):] + programs[:run % len(programs)]
            for program in order:
                print(f"run {run + 1}/{args.runs}: {program}", file=sys.stderr)
                scenarios[program](results[program])
    finally:
        _end_all_children()
        shutil.rmtree(workdir, ignore_errors=True)

    out = [f"catbrowse terminal benchmark, {time.strftime('%Y-%m-%d')}, {machine_line()}",
           f"pty 80x25, TERM=xterm-256color, LANG=C.UTF-8; {args.runs} runs, alternating; "
           f"a burst ends after {QUIET * 1000:.0f} ms of silence",
           f"catbrowse: {binary}"]
    out += [f"{name}: {program_version(name)}" for name in anchors]
    out += ["", build_table(results, programs, args.runs), ""]
    for note in notes:
        out.append(f"- {note}")
    for program in programs:
        for note in results[program].notes:
            out.append(f"- {program}: {note}")
    text = "\n".join(out).rstrip() + "\n"
    sys.stdout.write(text)
    if args.output:
        with open(args.output, "w") as handle:
            handle.write(text)


if __name__ == "__main__":
    main()
