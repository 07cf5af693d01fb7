"""tests/e2e/test_soak.py: a long walk of catbrowse in a real terminal (tmux, 80x25): 100,000
keys over the sample catalogue in examples/, through every menu of all three levels and every
topic, scrolling each to its end and back, with keys that do nothing mixed in.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_soak.py

The walk is planned against a model of the program, whose screens are those of screen_model.py,
so the screen at the end of every chunk of keys is known: each is compared with the terminal
cell by cell. Memory and open files are sampled as it goes and must not grow.
"""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, EXAMPLES, SANITIZED, proc_status  # noqa: E402
from screen_model import Menu, Viewer  # noqa: E402
from tmux_terminal import TerminalTimeout, TmuxTerminal  # noqa: E402

KEY_COUNT = 100_000
CHUNK_KEYS = 500       # keys per tmux send-keys, each chunk ending on a whole key
WARM_UP_CHUNKS = 8     # samples before this are not the baseline: code and data still fault in
RSS_MARGIN_KB = 64

KEYS = {
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Enter": b"\r", "Space": b" ",
    # Escape, and an Up after it in the same write: ESC ESC [ A is Escape then Up at once, where
    # a lone ESC would wait for silence. Every Escape lands on a fresh menu, its bar on item 1,
    # where Up does nothing.
    "Escape": b"\x1b\x1b[A",
}
# Keys that do nothing anywhere: other keys, and replies and reports a terminal might send.
IGNORED = [
    b"\x1b[6~", b"\x1b[5~", b"\x1b[H", b"\x1b[F", b"\x1bOP", b"\x1b[15~", b"\x1b[1;5B",
    b"x", b"\t", b"\x7f", b"\x03", b"\x1a", b"\x13", b"\x11", b"\x1b[99~",
    b"\x1b[<0;10;5M", b"\x1b[<0;10;5m", b"\x1b]11;rgb:0000/0000/0000\x07", b"\x1b[I", b"\x1b[O",
    b"\x1b[200~a b\r\x1b[B\x1b[201~", b"\x1b[201~", b"\x1bP1$r0m\x1b\\",
]


def dos_lines(path):
    """A DOS text file's lines: each ends at CR, one LF after it belongs to the line end."""
    with open(path, "rb") as f:
        data = f.read().split(b"\x1a", 1)[0]
    lines = re.split(rb"\r\n?", data)
    # The last line is never an item nor text; a final CR LF leaves an empty one after it.
    return lines[:-1]


def block_after(lines, key):
    """The lines after the first line that begins with key, up to one that begins with '='."""
    for i, line in enumerate(lines):
        if line.startswith(key):
            block = []
            for line in lines[i + 1:]:
                if line.startswith(b"="):
                    break
                block.append(line)
            return block
    return []


class Program:
    """What catbrowse does with each key over a catalogue: its screens, as console models."""

    def __init__(self, root):
        self.root = root
        self.catalogue = dos_lines(os.path.join(root, "katalog.txt"))
        assert not any(set(line) & {7, 8, 10} for line in self.catalogue)  # see section()
        self.slots = [b""] * 100
        self.files = {}
        self.p = self.q = 0
        self.level = "top"
        self.screen = self.load_menu(0, 0)

    def list_lines(self, p, q):
        if p == 0:
            top = []
            for line in self.catalogue:
                if line.startswith(b"="):
                    break
                top.append(line)
            return top
        return block_after(self.catalogue, b"=%02d%02d00" % (p, q))

    def load_menu(self, p, q):
        lines = self.list_lines(p, q)[:99]
        for i, line in enumerate(lines, 1):
            head = line[:255]
            if b"#" in head:
                self.slots[i] = head.split(b"#", 1)[1][:6]
        return Menu(lines, lazy=True)

    def section(self, n):
        path = os.path.join(self.root, self.slots[n].decode("latin-1") + ".txt")
        if path not in self.files:
            self.files[path] = dos_lines(path)
            # The lazy screens paint the present state alone: no console controls allowed.
            assert not any(set(line) & {7, 8, 10} for line in self.files[path]), path
        key = b"=%d=" % n if n < 10 else b"=%d" % n
        return block_after(self.files[path], key)[:520]

    def counts(self):
        return len(self.screen.display) if isinstance(self.screen, Menu) else None

    def press(self, name):
        screen = self.screen
        if name in ("Up", "Down"):
            screen.up() if name == "Up" else screen.down()
        elif name in ("Enter", "Space") and self.level != "viewer":
            chosen = screen.selected
            if self.level == "top":
                self.p, self.level = chosen, "second"
                self.screen = self.load_menu(self.p, 0)
            elif self.level == "second" and self.p == 2:
                self.q, self.level = chosen, "third"
                self.screen = self.load_menu(2, self.q)
            else:
                self.came_from = self.level
                self.level = "viewer"
                self.screen = Viewer(self.section(chosen), lazy=True)
        elif name == "Escape":
            if self.level == "viewer":
                self.level = self.came_from
                self.screen = self.load_menu(2, self.q) if self.level == "third" else \
                    self.load_menu(self.p, 0)
            elif self.level == "third":
                self.level = "second"
                self.screen = self.load_menu(2, 0)
            elif self.level == "second":
                self.level = "top"
                self.screen = self.load_menu(0, 0)
            else:
                raise AssertionError("Escape in the top menu would end the program")
            self.press("Up")  # sent with it


class Plan:
    """Keys in chunks, each with the screen the program shows once it has read them all."""

    def __init__(self, root):
        self.program = Program(root)
        self.chunks = []  # (bytes, picture)
        self.pending = b""
        self.pending_keys = 0
        self.keys = 0
        self.ignored = 0

    def press(self, name, times=1):
        for _ in range(times):
            self.program.press(name)
            self.add(KEYS[name])

    def idle(self, count):
        """count keys that change nothing, from the ignored list in turn."""
        for _ in range(count):
            self.add(IGNORED[self.ignored % len(IGNORED)])
            self.ignored += 1

    def add(self, data):
        self.pending += data
        self.pending_keys += 1
        self.keys += 1
        if self.pending_keys >= CHUNK_KEYS:
            self.cut()

    def cut(self):
        if self.pending:
            self.chunks.append((self.pending, self.program.screen.picture()))
            self.pending, self.pending_keys = b"", 0

    def read_topic(self, enter):
        """From a menu's bar: open the topic, scroll to its end and past it, back up, out."""
        self.press(enter)
        viewer = self.program.screen
        extra = max(len(viewer.lines) - viewer.rows, 0)
        self.press("Down", extra + 2)
        self.idle(2)
        self.press("Up", extra + 2)
        self.press("Down", min(extra, 3))
        self.press("Escape")

    def lap(self, number):
        """Every menu and every topic, once, from the top menu's first item back to it."""
        enter = "Enter" if number % 2 == 0 else "Space"
        top = self.program.counts()
        for p in range(1, top + 1):
            self.press("Down", p - 1)
            self.press(enter)
            second = self.program.counts()
            self.press("Up")
            self.idle(1)
            for q in range(1, second + 1):
                self.press("Down", q - 1)
                if p == 2:
                    self.press(enter)
                    third = self.program.counts()
                    for r in range(1, third + 1):
                        self.press("Down", r - 1)
                        self.read_topic(enter)
                    self.press("Down", third + 1)  # to the last item, and once more
                    self.press("Escape")
                else:
                    self.read_topic(enter)
            self.press("Down", second + 1)
            self.idle(1)
            self.press("Escape")
        self.press("Down", top + 1)
        self.press("Up", top + 1)


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class Soak(unittest.TestCase):
    def setUp(self):
        self.term = TmuxTerminal()
        self.addCleanup(self.term.close)

    def expect_picture(self, want, what):
        try:
            self.term.wait_for_picture(want, what)
        except TerminalTimeout as timeout:
            self.fail(str(timeout))

    def open_files(self, pid):
        """The targets of the program's descriptors 3 and up."""
        fds = "/proc/%d/fd" % pid
        return sorted(os.readlink(os.path.join(fds, fd)) for fd in os.listdir(fds)
                      if int(fd) > 2)

    def check_open_files(self, pid, when):
        files = self.open_files(pid)
        pipes = [f for f in files if f.startswith("pipe:")]
        texts = [f for f in files if f.startswith(os.path.realpath(EXAMPLES) + "/")]
        catalogue = [f for f in texts if f.endswith("/katalog.txt")]
        wanted = ["/dev/tty"] + pipes + texts
        # The wake pipe's two ends, /dev/tty, the catalogue and at most one topic file.
        self.assertEqual(sorted(wanted), files, "unexpected descriptors %s" % when)
        self.assertEqual(len(pipes), 2, when)
        self.assertEqual(len(catalogue), 1, when)
        self.assertLessEqual(len(texts), 2, when)

    def test_a_hundred_thousand_keys_over_the_sample_catalogue(self):
        plan = Plan(EXAMPLES)
        first_top = plan.program.screen.picture()
        number = 0
        while plan.keys < KEY_COUNT:
            plan.lap(number)
            number += 1
        # The end: a screen no other key of the last chunk shows, then back to the top.
        plan.cut()
        plan.press("Down", 2)
        plan.press("Enter")
        plan.press("Down", 3)
        plan.press("Enter")
        plan.press("Down", 5)
        plan.press("Up", 2)
        plan.cut()
        self.assertGreaterEqual(plan.keys, KEY_COUNT)

        self.term.run(BINARY, cwd=EXAMPLES)
        pid = self.term.pane_pid()
        self.expect_picture(first_top, "the top menu")
        rss = []
        for i, (data, picture) in enumerate(plan.chunks):
            self.term.send_hex(data)
            self.expect_picture(picture, "the screen after chunk %d of %d"
                                % (i + 1, len(plan.chunks)))
            rss.append(proc_status(pid, "VmRSS"))
            self.check_open_files(pid, "after chunk %d" % (i + 1))
        self.term.send_hex(KEYS["Escape"] + KEYS["Escape"])
        self.expect_picture(first_top, "the top menu as first drawn, at the end")
        if not SANITIZED:
            baseline = rss[WARM_UP_CHUNKS]
            self.assertLessEqual(max(rss[WARM_UP_CHUNKS:]), baseline + RSS_MARGIN_KB,
                                 "VmRSS grew (kB): %r" % rss[::20])
        self.term.send_keys("F10")
        self.term.wait_until(lambda: self.term.pane_dead(), what="the program to end")


if __name__ == "__main__":
    unittest.main(verbosity=2)
