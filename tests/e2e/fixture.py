"""tests/e2e/fixture.py: what the end-to-end tests share beside the tmux harness: the programs
under test and the sample catalogue, the screen's size, the PC's colours as tmux shows them and
where a menu's bar stands, catalogues as DOS text, how long a wait holds out, whether the run is
under the sanitizers, and readers of /proc for the state of a program a test started.

    from fixture import BINARY, CATALOGUE, OFFICE, dos, menu_shown, proc_state

The programs come from the environment, made absolute, since the tests run them from
directories of their own: CATBROWSE_BINARY (catbrowse), CATBROWSE_KEYSHOW (keyshow, built
from tests/e2e/keyshow.cpp) and CATMAKE_BINARY (catmake); None when not set. Standard
library only; nothing here starts a process, and only ending ends one, a catbrowse the test
started.
"""

import fcntl
import os
import platform
import shutil
import signal
import struct
import tempfile
import termios
import unittest

from pty_terminal import WAIT_SECONDS  # noqa: F401 - for the tests, from the pty harness


def _program(variable):
    path = os.environ.get(variable)
    return path and os.path.abspath(path)


BINARY = _program("CATBROWSE_BINARY")
KEYSHOW = _program("CATBROWSE_KEYSHOW")
CATMAKE = _program("CATMAKE_BINARY")
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

WIDTH = 80
HEIGHT = 25

# WAIT_SECONDS: how long a wait holds out before it gives up (CATBROWSE_E2E_WAIT, 20 s unless
# set), the pty harness's and the tmux one's alike. A wait ends as soon as what it waits for is
# there, so this only matters on a loaded machine (a sanitizer build beside the other tests).


def _sanitized():
    """A sanitizer build keeps shadow memory and quarantine: its memory says nothing of ours."""
    if os.environ.get("CATBROWSE_SANITIZED") == "1":
        return True
    try:
        with open(BINARY, "rb") as f:
            return b"__asan_init" in f.read()
    except (OSError, TypeError):
        return False


SANITIZED = BINARY and _sanitized()


# Colours ---------------------------------------------------------------------------------

# The 256-colour index catbrowse sends for each PC colour 0-15 (TERM in tmux names no terminal
# of 16 colours): black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
_PC_TO_INDEX = (16, 19, 34, 37, 124, 127, 94, 248, 240, 63, 83, 87, 203, 207, 227, 231)


def pc_colour(colour):
    """The colour number tmux shows for PC colour 0-15 (14 yellow -> 227)."""
    return _PC_TO_INDEX[colour & 15]


def pc_colours(attr):
    """(fg, bg) as tmux shows them for a PC attribute byte: 07h, light grey on black, is the
    terminal's own default colours, (None, None)."""
    if attr & 0x7F == 0x07:
        return None, None
    return pc_colour(attr & 15), pc_colour(attr >> 4 & 7)


# A menu's bar and its other items, as (fg, bg): yellow on brown, yellow on blue.
BAR, ITEM = (pc_colour(14), pc_colour(6)), (pc_colour(14), pc_colour(1))

MENU_ROW, TOPIC_ROW = 3, 2  # the first item row of a menu, the first text row of the viewer


def menu_shown(term, first, bar=1):
    """Whether the TmuxTerminal term shows the menu whose first item is `first`, with the bar
    on item `bar` and on no other row."""
    if term.row_text(MENU_ROW, 11, 69).rstrip() != first:
        return False
    cells = term.capture_cells()
    bars = [y for y in range(3, 21) if cells[y - 1][12].bg == BAR[1]]
    return bars == [MENU_ROW + bar - 1]


# Catalogues ------------------------------------------------------------------------------

def dos(*lines):
    """Lines as a DOS text file: every line ends in CR LF. Lines are bytes or latin-1 text."""
    return b"".join((line if isinstance(line, bytes) else line.encode("latin-1")) + b"\r\n"
                    for line in lines)


# A catalogue of four top items: a list of office topics, a menu with a third level under it,
# topic files that cannot be read (tdir, tlock, tdang, tloop, nd/x, nf/x: each test makes
# those it needs), and a topic file a test may make a pipe (tpipe).
CATALOGUE = dos(
    "Office", "Tools", "Errors", "Pipe",
    "=010000", "Letters#office", "Invoices#office",
    "=020000", "Editors",
    "=020100", "Small editor#office",
    "=030000", "Directory#tdir", "Unreadable#tlock", "Dangling#tdang", "Loop#tloop",
    "No directory#nd/x", "File as directory#nf/x",
    "=040000", "Open the pipe#tpipe",
    "=")
OFFICE = dos("=1=", "Letters text", "=2=", "Invoices text", "=")


class CatalogueTest(unittest.TestCase):
    """A test in a fresh directory of its own that holds CATALOGUE and OFFICE."""

    def setUp(self):
        self.fixture = tempfile.mkdtemp(prefix="catbrowse-fixture-")
        self.addCleanup(shutil.rmtree, self.fixture, ignore_errors=True)
        self.write("katalog.txt", CATALOGUE)
        self.write("office.txt", OFFICE)

    def path(self, name):
        return os.path.join(self.fixture, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)


# /proc, and what waits to be read --------------------------------------------------------

# System call numbers, to tell where a blocked process waits.
SYSCALLS = {"x86_64": {"openat": 257, "read": 0, "write": 1},
            "aarch64": {"openat": 56, "read": 63, "write": 64}}


def proc_state(pid):
    """The state letter of /proc/PID/stat (S sleeping, T stopped, Z zombie), None if gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except (FileNotFoundError, ProcessLookupError):
        return None
    return text[text.rindex(")") + 2]


def proc_status(pid, field):
    """A "kB" field of /proc/PID/status, in kB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def proc_cpu_seconds(pid):
    """The CPU time pid has used so far, user and system, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime = int(fields[11]), int(fields[12])
    return (utime + stime) / os.sysconf("SC_CLK_TCK")


def blocked_in(pid, call):
    """True while pid sleeps in system call `call`, a name in SYSCALLS ("write": its terminal
    takes nothing more)."""
    number = SYSCALLS[platform.machine()][call]
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return False
    return proc_state(pid) == "S" and bool(fields) and fields[0] == str(number)


def has_open(pid, path):
    """True while pid holds a descriptor on path."""
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return False
    for fd in fds:
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == path:
                return True
        except OSError:
            pass
    return False


def in_load(pid, path):
    """True while pid waits to open path, or holds it open."""
    opening = platform.machine() in SYSCALLS and blocked_in(pid, "openat")
    return opening or has_open(pid, path)


def runs_binary(pid):
    """True while pid runs catbrowse: after the exec, before its end."""
    try:
        return os.path.realpath("/proc/%d/exe" % pid) == os.path.realpath(BINARY)
    except OSError:
        return False


def ending(pid):
    """A test's cleanup for the catbrowse of pid, which a failed check may leave stopped or
    blocked: it kills the program if it still runs catbrowse when called. It is bound now to
    the process pid names, through a pidfd, as by then the pid may name another: pids wrap at
    pid_max, 32768 on many machines, and every catbrowse of the other tests runs the same
    binary."""
    try:
        pidfd = os.pidfd_open(pid)
    except OSError:  # gone already
        return lambda: None

    def end():
        try:
            if runs_binary(pid) and proc_state(pid) not in ("Z", None):
                signal.pidfd_send_signal(pidfd, signal.SIGKILL)
        except ProcessLookupError:
            pass  # ours has ended; the pid names another process now
        finally:
            os.close(pidfd)
    return end


def queued_input(fd):
    """Bytes typed on a terminal, or written into a pipe, and not yet read, through a
    descriptor on it."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
