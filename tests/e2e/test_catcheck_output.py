"""tests/e2e/test_catcheck_output.py: catcheck's report, written straight to a real terminal
(tmux), steers nothing, whatever the checked files and their names hold: no title, no
clipboard, no alternate screen, no hidden cursor, no mouse mode, no bell, no cleared or reset
screen. Every control byte goes out as \\xNN, and the report still ends in its summary and
exit code 1.

    CATCHECK_BINARY=build/catcheck/catcheck python3 tests/e2e/test_catcheck_output.py

The test ends by sending a few of the same sequences raw, so that each check is seen to catch
what it looks for.
"""

import os
import re
import shlex
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import dos  # noqa: E402
from tmux_terminal import TmuxTerminal  # noqa: E402

CATCHECK = os.environ.get("CATCHECK_BINARY") and os.path.abspath(os.environ["CATCHECK_BINARY"])

# What a terminal would obey: 7-bit sequences, C1 controls UTF-8 encoded and raw, bytes that
# are no UTF-8 at all. None holds a '/' or a NUL, so each can name a file.
HOSTILE = [
    b"\x1bc",                     # full reset
    b"\x1b]0;pwned\x07",          # title, ended by BEL
    b"\x1b]2;pwned\x1b\\",        # title, ended by ST
    b"\x1b]52;c;cHduZWQ=\x07",    # clipboard
    b"\x1b[2J",                   # clear the screen
    b"\x1b[?1049h",               # alternate screen
    b"\x1b[?25l",                 # hide the cursor
    b"\x1b[?1000h",               # report the mouse
    b"\x07",                      # bell
    b"\xc2\x9b2J",                # CSI as U+009B
    b"\x9b2J",                    # CSI as the raw 8-bit byte
    b"\x9d0;pwned\x9c",           # 8-bit OSC title
    b"\xff\xfe\xc2",              # malformed UTF-8
]

# The pane is tall and wide enough that the whole report (some 65 rows) fits below the marker:
# were the screen scrolled, the marker check could not tell a scroll from a clear.
WIDTH, HEIGHT = 160, 150
MARK, MARK_ROW = "BEFORE-MARK", 2
TITLE = "catcheck-e2e"

# The pane as the test leaves it before catcheck runs, as tmux formats give it.
UNTOUCHED = {"pane_title": TITLE, "alternate_on": "0", "cursor_flag": "1",
             "mouse_any_flag": "0", "mouse_standard_flag": "0", "window_bell_flag": "0"}


def escaped(data):
    """data as catcheck writes it, for bytes that are printable ASCII or controls."""
    return "".join(chr(b) if 0x20 <= b < 0x7F else "\\x%02x" % b for b in data)


def write_fixture(directory):
    """A catalogue whose item texts and file names hold the hostile bytes, a topic file whose
    text lines do, and for each name a topic file no item opens, so a note names it. Item texts
    and lines are long, so that catcheck quotes them."""
    leaves = [b"Leaf " + name + b" " + b"." * 60 + b"#" + name for name in HOSTILE]
    # One line of the topic longer than the viewer shows, so it is quoted, not just counted.
    text = dos("=1=", *HOSTILE, b"".join(HOSTILE), "=")
    files = {b"katalog.txt": dos("Office", "=010000", "Text#text", *leaves, "="),
             b"text.txt": text}
    for name in HOSTILE:
        files[b"unused" + name + b".txt"] = dos("=1=", b"Text of " + name, "=")
    for name, data in files.items():
        with open(os.path.join(os.fsencode(directory), name), "wb") as f:
            f.write(data)


@unittest.skipUnless(CATCHECK, "set CATCHECK_BINARY to the built catcheck")
class CatcheckOutput(unittest.TestCase):
    def setUp(self):
        self.fixture = tempfile.mkdtemp(prefix="catcheck-fixture-")
        self.addCleanup(shutil.rmtree, self.fixture, ignore_errors=True)
        write_fixture(self.fixture)
        self.term = TmuxTerminal(WIDTH, HEIGHT)
        self.addCleanup(self.term.close)
        # tmux takes an OSC 52 into a paste buffer only when told to: let it, so a leak shows.
        self.term.tmux("set-option", "-s", "set-clipboard", "on")

    def steering(self):
        """What differs from the pane as the test left it; empty when nothing was steered."""
        wrong = []
        for name, want in UNTOUCHED.items():
            got = self.term.display("#{%s}" % name)
            if got != want:
                wrong.append("#{%s} is %r, not %r" % (name, got, want))
        if self.term.tmux("list-buffers"):
            wrong.append("a paste buffer was set")
        if self.term.row_text(MARK_ROW).rstrip() != MARK:
            wrong.append("the marker line is gone: the screen was cleared or reset")
        return wrong

    def exit_lines(self):
        """The lines of the screen that `echo EXIT=$?` wrote."""
        return [line.rstrip() for line in self.term.capture_lines() if line.startswith("EXIT=")]

    def test_no_name_or_text_in_the_report_steers_the_terminal(self):
        self.term.start_shell(cwd=self.fixture)
        self.term.type_line("printf '%s\\n'" % MARK)
        self.term.wait_until(lambda: self.term.row_text(MARK_ROW).rstrip() == MARK,
                             what="the marker line")
        self.term.tmux("select-pane", "-t", self.term.target, "-T", TITLE)
        self.assertEqual(self.steering(), [])

        # The shell's stdout is the pane: nothing between catcheck and the terminal.
        self.term.type_line("%s %s; echo EXIT=$?" % (shlex.quote(CATCHECK),
                                                     shlex.quote(self.fixture)))
        self.term.wait_until(self.exit_lines, what="the EXIT= line")
        screen = self.term.capture_lines()
        self.assertEqual(self.steering(), [], self.term.framed_screen())
        self.assertEqual(self.exit_lines(), ["EXIT=1"])
        summary = r"catcheck: \d+ errors?, \d+ warnings?, \d+ notes? in \d+ files?$"
        self.assertTrue(any(re.match(summary, line.rstrip()) for line in screen),
                        self.term.framed_screen())
        self.assertIn("\\x1b", "".join(screen))
        # Each name no item opens is named whole, escaped, as the file of a note. tmux obeys no
        # 8-bit control, so a raw C1 byte, which other terminals may obey, shows only here.
        for name in HOSTILE:
            file = escaped(b"unused" + name + b".txt")
            self.assertTrue(any(re.match(re.escape(file) + r":\d+: note: ", line)
                                for line in screen), "no note names %s" % file)

        # The checks see what they look for: the same kind of bytes, sent raw, fail every one
        # of them, each format, the paste buffer and the marker.
        self.term.type_line(r"printf '\033c\033]0;pwned\007\033]52;c;cHduZWQ=\007\033[?1049h"
                            r"\033[?25l\033[?1000h\007'")
        self.term.wait_until(lambda: len(self.steering()) == len(UNTOUCHED) + 2,
                             what="tmux to act on the raw sequences")


if __name__ == "__main__":
    unittest.main(verbosity=2)
