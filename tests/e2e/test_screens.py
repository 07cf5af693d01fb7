"""tests/e2e/test_screens.py: the same keys give the same picture, cell for cell, in tmux alone
and in GNU screen inside tmux, with back-colour erase on and off: the menu and the viewer
scrolled a row at a time and by bursts of keys that may arrive in one read.

    CATBROWSE_BINARY=build/app/catbrowse python3 tests/e2e/test_screens.py

Each screen is compared with the model in screen_model.py. A cell that a terminal erased or
scrolled in keeps whatever background the terminal chose for it, so a wrong one shows here; the
foreground of a blank does not show and is left out.
"""

import contextlib
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, WAIT_SECONDS, dos, ending, pc_colour, proc_state  # noqa: E402
from screen_model import Menu, Viewer  # noqa: E402
from tmux_terminal import TerminalTimeout, TmuxTerminal  # noqa: E402

# What the program runs in: the TERM it must see, and GNU screen's defbce (None: tmux alone).
# With defbce on, screen names the -bce variant of the term it was given.
TERMINALS = (
    ("tmux", "tmux-256color", None),
    ("screen, defbce on", "screen-256color-bce", "on"),
    ("screen, defbce off", "screen-256color", "off"),
)

# No caption or status line, so the window is the whole 80x25 pane; autodetach off, so the
# session ends with the pane instead of living on detached.
SCREENRC = """startup_message off
hardstatus off
autodetach off
term screen-256color
defbce %s
"""
SESSION = "e2e"

# Thirty top items, more than the menu's 18 rows, of three widths up to the row's 59: a short
# one leaves the rest of its row blank. The last leads to a list whose one leaf opens the long
# topic.
TOP = [b"Item %02d" % n + [b"", b" of a middling width", b" " + b"w" * 51][n % 3]
       for n in range(1, 31)]
LEAVES = [b"The long topic#long"]


def topic_line(n):
    """Line n of the long topic, in seven shapes by turns; all but the empty ones carry n, so
    a scroll by a wrong count shows."""
    return [b"", b"", b"%03d" % n,
            (b"%03d reaches column 70 " % n).ljust(70, b"="),
            b"   %03d indented, then blanks" % n,
            (b"%03d is cut at column 70 " % n).ljust(80, b"x"),
            b"%03d \xb0\xb1\xb2 \xc4\xcd\xba in code page 437" % n][n % 7]


TOPIC = [topic_line(n) for n in range(1, 301)]

# (what, key, count): a count above 1 goes in one send-keys, so the program may take the keys
# in one read and scroll by more than a row in one update.
STEPS = (
    ("the top menu", None, 0),
    ("the bar on the menu's last row", "Down", 17),
    ("the menu scrolled by one", "Down", 1),
    ("the menu scrolled by one again", "Down", 1),
    ("a burst of Downs to the last item", "Down", 10),
    ("the list under the last item", "Enter", 1),
    ("the long topic", "Enter", 1),
    ("the topic a row on", "Down", 1),
    ("the topic two rows on", "Down", 1),
    ("the topic three rows on", "Down", 1),
    ("a burst of 15 Downs", "Down", 15),
    ("a burst of 8 Ups", "Up", 8),
)


def sketch(picture):
    """A picture as text, a row a line: the glyphs, then each cell's background as its PC
    colour in hex, "." for the terminal's own and "?" for any other."""
    paper = {pc_colour(n): "%x" % n for n in range(16)}
    paper[None] = "."
    return "\n".join("%2d |%s| %s" % (y, "".join(c for c, _, _ in row),
                                      "".join(paper.get(bg, "?") for _, _, bg in row))
                     for y, row in enumerate(picture, 1))


def end_screen(screens):
    """Tells the screen session of socket directory screens to quit and waits for its server,
    whose pid names its socket; one that stays is killed by that pid."""
    servers = [int(name.split(".")[0]) for name in os.listdir(screens)]
    subprocess.run(["screen", "-S", SESSION, "-X", "quit"], stdin=subprocess.DEVNULL,
                   capture_output=True, timeout=10, env=dict(os.environ, SCREENDIR=screens))
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        staying = [pid for pid in servers if proc_state(pid) not in (None, "Z")]
        if not staying:
            return
        if time.monotonic() > deadline:
            for pid in staying:
                os.kill(pid, signal.SIGKILL)
            return
        time.sleep(0.02)


def program_name(pid):
    """The name process pid runs under (at most 15 characters), "" once it is gone."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def program_term(pid):
    """The TERM in the environment of process pid."""
    with open("/proc/%d/environ" % pid, "rb") as f:
        entries = f.read().split(b"\0")
    return next((e[5:].decode() for e in entries if e.startswith(b"TERM=")), None)


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class SamePictureEverywhere(unittest.TestCase):
    def setUp(self):
        if shutil.which("screen") is None:
            self.skipTest("GNU screen is not installed")
        self.fixture = tempfile.mkdtemp(prefix="catbrowse-fixture-")
        self.addCleanup(shutil.rmtree, self.fixture, ignore_errors=True)
        self.write("katalog.txt", dos(*TOP, "=300000", *LEAVES, "="))
        self.write("long.txt", dos("=1=", *TOPIC, "="))

    def write(self, name, data):
        with open(os.path.join(self.fixture, name), "wb") as f:
            f.write(data)

    def start(self, defbce, stack):
        """catbrowse in a fresh tmux pane, inside GNU screen unless defbce is None. Gives the
        terminal and the program's pid; stack's cleanups end all three."""
        term = stack.enter_context(TmuxTerminal())
        pid_file = os.path.join(term.dir, "pid")
        program = ["sh", "-c", "echo $$ > %s; exec %s" % (shlex.quote(pid_file),
                                                           shlex.quote(BINARY))]
        if defbce is None:
            term.run(program[0], cwd=self.fixture, args=program[1:])
        else:
            screens = os.path.join(term.dir, "screens")  # SCREENDIR: our sockets alone
            os.mkdir(screens, 0o700)
            rc = os.path.join(term.dir, "screenrc")
            with open(rc, "w") as f:
                f.write(SCREENRC % defbce)
            # No STY: screen started inside a session would only open a window there.
            term.run("env", cwd=self.fixture,
                     args=["-u", "STY", "SCREENDIR=" + screens, "SYSSCREENRC=/dev/null",
                           "screen", "-U", "-c", rc, "-S", SESSION, *program])
            stack.callback(end_screen, screens)

        def read_pid():
            try:
                with open(pid_file) as f:
                    return f.read().strip()
            except FileNotFoundError:
                return ""
        pid = int(term.wait_until(read_pid, what="the program's pid file"))
        stack.callback(ending(pid))
        # The pid is the shell's until its exec: only then is the environment catbrowse's. The
        # kernel names the process before it sets the new image's environment up, so an empty
        # environment right after the name is the exec still under way.
        term.wait_until(lambda: program_name(pid) == os.path.basename(BINARY)[:15]
                        and program_term(pid) is not None, what="the exec of catbrowse")
        return term, pid

    def test_the_same_keys_give_the_same_picture_in_tmux_and_in_screen(self):
        for name, term_name, defbce in TERMINALS:
            with self.subTest(terminal=name), contextlib.ExitStack() as stack:
                term, pid = self.start(defbce, stack)
                self.assertEqual(program_term(pid), term_name)
                screen = Menu(TOP)
                after_enter = iter([Menu(LEAVES), Viewer(TOPIC)])
                for what, key, count in STEPS:
                    if key:
                        term.send_keys(*[key] * count)
                    for _ in range(count):
                        if key == "Enter":
                            screen = next(after_enter)
                        else:
                            screen.down() if key == "Down" else screen.up()
                    want = screen.picture()
                    try:
                        term.wait_for_picture(want, what)
                    except TerminalTimeout as timeout:
                        self.fail("%s\nwanted:\n%s\nseen:\n%s"
                                  % (timeout, sketch(want), sketch(term.picture())))


if __name__ == "__main__":
    unittest.main(verbosity=2)
