"""tests/e2e/test_reliability.py: the ways catbrowse ends, held to whatever happens around
them: a terminal that stops reading, signals the program has no use for, a TERM in the middle
of the way out, Ctrl-C while a load never ends, long terminal replies, keys typed before the
take-over, and no descriptor left for the terminal.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_reliability.py

tmux always reads what the program writes, so where the terminal must stop reading, or where
hundreds of runs must go fast, the program runs on a pty of the test's own instead (PtyProgram).
"""

import errno
import fcntl
import os
import platform
import random
import resource
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import (BINARY, CATALOGUE, HEIGHT, OFFICE, SANITIZED, SYSCALLS,  # noqa: E402
                     WAIT_SECONDS, WIDTH, blocked_in, dos, end_if_running, menu_shown,
                     proc_cpu_seconds, proc_state, queued_input, runs_binary)
from tmux_terminal import TerminalTimeout, TmuxTerminal  # noqa: E402

# A signal that ends the program acts at once, even on a terminal that takes nothing more:
# this bound only leaves room for a loaded machine, and still catches a program that hangs.
END_BOUND = 3.0

# What the take-over turns on, each with what hands it back: the cursor hidden and shown,
# autowrap off and on, bracketed paste on and off.
TAKEN_AND_GIVEN_BACK = ((b"\x1b[?25l", b"\x1b[?25h"), (b"\x1b[?7l", b"\x1b[?7h"),
                        (b"\x1b[?2004h", b"\x1b[?2004l"))

ENTER, F10 = b"\r", b"\x1b[21~"
ESCAPE = b"\x1b\x1b[A"  # Escape, then Up at once, so no silence is needed to tell it

# A long section: the viewer has something to scroll for as long as keys come.
LONG_OFFICE = dos("=1=", *("Line %04d of a long section, with a few words to show on it" % n
                           for n in range(1, 2001)), "=")
# One top item whose list holds one leaf, whose topic file is missing.
GONE_CATALOGUE = dos("Gone", "=010000", "Gone#nofile", "=")
GONE_LINE = b"Runtime error 002 at 0001:0002.\r\n"


def not_given_back(output):
    """The modes the take-over turned on in output that nothing after it turned off again."""
    return [taken for taken, given in TAKEN_AND_GIVEN_BACK
            if output.rfind(taken) >= 0 and output.find(given, output.rfind(taken)) < 0]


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


def bytes_read(pid):
    """rchar of /proc/PID/io: the bytes pid has read so far, from anything; 0 unknown."""
    try:
        with open("/proc/%d/io" % pid) as f:
            return int(dict(line.split(":", 1) for line in f)["rchar"])
    except (OSError, KeyError, ValueError):
        return 0


def signal_name(number):
    if signal.SIGRTMIN < number < signal.SIGRTMAX:
        return "SIGRTMIN+%d" % (number - signal.SIGRTMIN)
    return signal.Signals(number).name


def status_text(status):
    """A wait status in words: "exit 0", "killed by SIGTERM", "stopped by SIGTSTP"."""
    if os.WIFSIGNALED(status):
        return "killed by %s" % signal_name(os.WTERMSIG(status))
    if os.WIFSTOPPED(status):
        return "stopped by %s" % signal_name(os.WSTOPSIG(status))
    if os.WIFEXITED(status):
        return "exit %d" % os.WEXITSTATUS(status)
    return "status %#x" % status


def modes_text(modes):
    """termios modes in short: the four flag words, and VMIN and VTIME."""
    iflag, oflag, cflag, lflag, _, _, cc = modes
    return "iflag %#x oflag %#x cflag %#x lflag %#x vmin %r vtime %r" % (
        iflag, oflag, cflag, lflag, cc[termios.VMIN], cc[termios.VTIME])


# A terminal of our own ------------------------------------------------------------------------

_STATUS = struct.Struct("=ii")  # (what, value): what 0 gives the program's pid, 1 a wait status


class PtyProgram:
    """catbrowse on a fresh 80x25 pty, in a session of its own, started in cwd.

    A fork of this process leads the session and runs the program as its foreground job, in a
    process group of its own: a group whose parent sits in its session is not orphaned, so a
    stop really stops it. That parent reports the program's pid and every change of its state
    (stopped, continued, ended) through a pipe. This side keeps the master and a descriptor on
    the slave, to read the terminal's modes; the master is read only when asked to, so the
    terminal can stop reading whenever a test wants it to. With stdout_pipe, the program's
    standard output is a pipe of its own instead of the terminal.
    """

    def __init__(self, cwd, stdout_pipe=False):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", HEIGHT, WIDTH, 0, 0))
        os.set_blocking(self.master, False)
        self.modes_before = termios.tcgetattr(self.slave)
        self.output = bytearray()
        self.stdout = None
        self.status = None  # the last state reported
        self.ended = False
        self.pidfd = None
        status_read, status_write = os.pipe()
        out_read, out_write = os.pipe() if stdout_pipe else (None, None)
        env = dict(os.environ, TERM="xterm-256color")
        for name in ("LINES", "COLUMNS"):
            env.pop(name, None)
        leader = os.fork()
        if leader == 0:
            try:
                os.close(status_read)
                if out_read is not None:
                    os.close(out_read)
                self._lead(cwd, env, status_write, out_write)
            finally:
                os._exit(127)
        self.leader = leader
        os.close(status_write)
        if out_write is not None:
            os.close(out_write)
        self.status_pipe = status_read
        self.out_pipe = out_read
        self._pending = b""
        self.pid = None
        try:
            self.pid = self._next_report("the program's pid")[1]
        except BaseException:
            self.close()
            raise
        try:
            self.pidfd = os.pidfd_open(self.pid)
        except (AttributeError, OSError):
            self.pidfd = None

    def _lead(self, cwd, env, status_write, out_write):
        """In the forked session leader: starts the program, reports on it until it ends."""
        os.close(self.master)
        os.setsid()
        fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
        child = os.fork()
        if child == 0:
            try:
                os.setpgid(0, 0)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.tcsetpgrp(self.slave, os.getpid())
                # Python ignores SIGPIPE and SIGXFSZ, and an ignored signal stays ignored
                # across exec: everything back to its default.
                for number in signal.valid_signals():
                    if number not in (signal.SIGKILL, signal.SIGSTOP):
                        try:
                            signal.signal(number, signal.SIG_DFL)
                        except (OSError, ValueError):
                            pass
                signal.pthread_sigmask(signal.SIG_SETMASK, set())
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # no core from SIGQUIT and kin
                os.dup2(self.slave, 0)
                os.dup2(self.slave if out_write is None else out_write, 1)
                os.dup2(self.slave, 2)
                os.chdir(cwd)
                os.execve(BINARY, [BINARY], env)
            finally:
                os._exit(127)
        os.close(self.slave)
        if out_write is not None:
            os.close(out_write)
        os.write(status_write, _STATUS.pack(0, child))
        while True:
            _, status = os.waitpid(child, os.WUNTRACED | os.WCONTINUED)
            os.write(status_write, _STATUS.pack(1, status))
            if os.WIFEXITED(status) or os.WIFSIGNALED(status):
                break

    # Reports from the session leader ----------------------------------------------------------

    def _next_report(self, what, timeout=WAIT_SECONDS, read_output=True):
        """The next (what, value) from the leader, reading the master meanwhile if asked."""
        deadline = time.monotonic() + timeout
        while len(self._pending) < _STATUS.size:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TerminalTimeout("gave up after %.1f s waiting for %s" % (timeout, what))
            watched = [self.status_pipe] + ([self.master] if read_output else [])
            ready, _, _ = select.select(watched, [], [], min(left, 0.1))
            if self.master in ready:
                self.read_some()
            if self.status_pipe in ready:
                chunk = os.read(self.status_pipe, 64)
                if not chunk:
                    raise AssertionError("the session leader ended without a word")
                self._pending += chunk
        report = _STATUS.unpack(self._pending[:_STATUS.size])
        self._pending = self._pending[_STATUS.size:]
        if report[0] == 1:
            self.status = report[1]
            self.ended = os.WIFEXITED(report[1]) or os.WIFSIGNALED(report[1])
        return report

    def wait_state(self, want, what, timeout=WAIT_SECONDS, read_output=True):
        """Until the program's state satisfies want(status). Gives the status."""
        deadline = time.monotonic() + timeout
        while self.status is None or not want(self.status):
            if self.ended:
                raise AssertionError("the program ended (%s) before %s"
                                     % (status_text(self.status), what))
            self._next_report(what, max(deadline - time.monotonic(), 0), read_output)
        return self.status

    def wait_end(self, timeout=WAIT_SECONDS, read_output=True):
        return self.wait_state(lambda s: os.WIFEXITED(s) or os.WIFSIGNALED(s),
                               "the program to end", timeout, read_output)

    # The terminal -----------------------------------------------------------------------------

    def read_some(self):
        """Reads what the master holds now, if anything. False once the terminal has closed."""
        try:
            chunk = os.read(self.master, 65536)
        except (BlockingIOError, InterruptedError):
            return True
        except OSError as error:
            if error.errno == errno.EIO:  # every slave descriptor is closed, the data read
                return False
            raise
        self.output += chunk
        return bool(chunk)

    def read_until(self, marker, what=None, timeout=WAIT_SECONDS):
        """Reads the master until marker has come."""
        deadline = time.monotonic() + timeout
        while marker not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TerminalTimeout("gave up after %.1f s waiting for %s; the output ends %r"
                                      % (timeout, what or repr(marker), self.output[-300:]))
            ready, _, _ = select.select([self.master], [], [], min(left, 0.1))
            if ready and not self.read_some():
                raise AssertionError("the terminal closed before %s" % (what or repr(marker)))

    def send(self, data):
        """Writes data to the master, reading what the program writes meanwhile."""
        deadline = time.monotonic() + WAIT_SECONDS
        data = bytes(data)
        while data:
            if time.monotonic() > deadline:
                raise TerminalTimeout("the program took no more keys in %.1f s" % WAIT_SECONDS)
            readable, writable, _ = select.select([self.master], [self.master], [], 0.1)
            if readable:
                self.read_some()
            if writable:
                try:
                    data = data[os.write(self.master, data):]
                except BlockingIOError:
                    pass

    def stall(self, keys):
        """Stops reading the terminal and sends keys, round after round, each when the last is
        read, until the program's output fills the terminal and it blocks writing."""
        deadline = time.monotonic() + WAIT_SECONDS
        rounds = 0
        seen = 0  # consecutive looks that found it blocked in write
        while seen < 2:
            if time.monotonic() > deadline:
                raise TerminalTimeout("the program never blocked writing in %.1f s (%d rounds)"
                                      % (WAIT_SECONDS, rounds))
            if queued_input(self.slave) == 0:
                try:
                    os.write(self.master, keys[rounds % len(keys)])
                    rounds += 1
                except BlockingIOError:
                    pass
            time.sleep(0.01)
            seen = seen + 1 if blocked_in(self.pid, "write") else 0

    def modes(self):
        return termios.tcgetattr(self.slave)

    def send_signal(self, number):
        """To the program, and nothing else: through its pidfd, or by pid while it has not
        been reported ended."""
        try:
            if self.pidfd is not None:
                signal.pidfd_send_signal(self.pidfd, number)
            elif not self.ended:
                os.kill(self.pid, number)
        except ProcessLookupError:
            pass  # it has ended already

    def finish(self):
        """Once the program has ended: everything it wrote, read to the end, and its standard
        output. Gives (modes, output, stdout). The modes are read first: reading the rest
        needs the slave closed here."""
        modes = self.modes()
        os.close(self.slave)
        self.slave = None
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready and not self.read_some():
                break
        if self.out_pipe is not None:
            stdout = bytearray()
            while time.monotonic() < deadline:
                ready, _, _ = select.select([self.out_pipe], [], [], 0.1)
                if ready:
                    chunk = os.read(self.out_pipe, 65536)
                    if not chunk:
                        break
                    stdout += chunk
            self.stdout = bytes(stdout)
        return modes, bytes(self.output), self.stdout

    def close(self):
        """Ends the program if it still runs (reading its terminal, so nothing holds it), and
        the session leader after it; closes everything."""
        if self.pid is not None and not self.ended:
            for number in (signal.SIGCONT, signal.SIGKILL):
                self.send_signal(number)
            try:
                self.wait_end(timeout=WAIT_SECONDS)
            except (AssertionError, OSError):
                pass
        os.waitpid(self.leader, 0)
        for fd in (self.master, self.slave, self.status_pipe, self.out_pipe, self.pidfd):
            if fd is not None:
                os.close(fd)


# The tests ------------------------------------------------------------------------------------

@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class Reliability(unittest.TestCase):
    def setUp(self):
        self.fixture = tempfile.mkdtemp(prefix="catbrowse-fixture-")
        self.addCleanup(shutil.rmtree, self.fixture, ignore_errors=True)
        self.write("katalog.txt", CATALOGUE)
        self.write("office.txt", OFFICE)
        self._term = None

    # Helpers ----------------------------------------------------------------------------------

    @property
    def term(self):
        if self._term is None:
            self._term = TmuxTerminal()
            self.addCleanup(self._term.close)
        return self._term

    def path(self, name):
        return os.path.join(self.fixture, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def pty_program(self, stdout_pipe=False):
        program = PtyProgram(self.fixture, stdout_pipe)
        self.addCleanup(program.close)
        return program

    def wait(self, predicate, what, timeout=WAIT_SECONDS):
        try:
            return self.term.wait_until(predicate, timeout, what)
        except TerminalTimeout as gave_up:
            raise self.failureException(str(gave_up)) from None

    def expect_menu(self, first, bar=1):
        self.wait(lambda: menu_shown(self.term, first, bar), "menu %r, bar on %d" % (first, bar))

    def assert_modes(self, got, want, what):
        if got != want:
            self.fail("%s: %s, where they were %s" % (what, modes_text(got), modes_text(want)))

    def in_fixture(self):
        return ["env", "-C", self.fixture, BINARY]

    # A terminal that stops reading ------------------------------------------------------------

    def test_a_terminal_that_stops_reading_holds_up_no_end_and_no_stop(self):
        if platform.machine() not in SYSCALLS:
            self.skipTest("no system call numbers for %s" % platform.machine())
        self.write("office.txt", LONG_OFFICE)
        cases = [(signal.SIGTERM, "killed by SIGTERM"), (signal.SIGQUIT, "killed by SIGQUIT"),
                 (signal.SIGHUP, "exit 255"), (signal.SIGTSTP, "stopped by SIGTSTP")]
        for number, wanted in cases:
            with self.subTest(signal=number.name):
                program = self.pty_program()
                program.read_until(b"Office", "the top menu")
                program.send(ENTER + ENTER)
                program.read_until(b"Line 0002", "the viewer")
                # Back to the menu and into the viewer again, round after round: every round
                # a screenful.
                program.stall([ESCAPE, ENTER])
                sent = time.monotonic()
                program.send_signal(number)
                try:
                    status = program.wait_state(lambda s: not os.WIFCONTINUED(s),
                                                "the program to end or stop",
                                                END_BOUND, read_output=False)
                except TerminalTimeout:
                    raise self.failureException(
                        "neither ended nor stopped %.0f s after %s, blocked writing: %s"
                        % (END_BOUND, number.name, blocked_in(program.pid, "write"))) from None
                elapsed = time.monotonic() - sent
                self.assertEqual(status_text(status), wanted)
                self.assertLess(elapsed, END_BOUND)
                self.assert_modes(program.modes(), program.modes_before,
                                  "the terminal's modes after %s" % number.name)
                if number == signal.SIGTSTP:
                    # Read on again, continue it and end it: it must still be able to.
                    program.send_signal(signal.SIGCONT)
                    program.wait_state(os.WIFCONTINUED, "the program continued")
                    program.send_signal(signal.SIGTERM)
                    program.wait_end()

    # Signals with no use in the program -------------------------------------------------------

    def test_any_other_signal_that_ends_it_gives_the_terminal_back_first(self):
        names = ("SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGXCPU", "SIGXFSZ",
                 "SIGSYS", "SIGTRAP", "SIGIO", "SIGPWR", "SIGSTKFLT")
        numbers = [getattr(signal, name) for name in names if hasattr(signal, name)]
        numbers += [signal.SIGRTMIN, signal.SIGRTMIN + 5, signal.SIGRTMAX]
        for number in numbers:
            with self.subTest(signal=signal_name(number)):
                program = self.pty_program()
                program.read_until(b"Office", "the top menu")
                self.wait_waiting_for_a_key(program)
                mark = len(program.output)
                program.send_signal(number)
                status = program.wait_end()
                modes, output, _ = program.finish()
                self.assertEqual(status_text(status), "killed by " + signal_name(number))
                self.assert_modes(modes, program.modes_before, "the terminal's modes")
                for _, given in TAKEN_AND_GIVEN_BACK:
                    self.assertIn(given, output[mark:], "not written after the signal")

    def wait_waiting_for_a_key(self, program):
        """Until the program sleeps with nothing left to read: waiting for a key."""
        def waiting():
            program.read_some()
            return proc_state(program.pid) == "S" and queued_input(program.slave) == 0
        self.wait_polling(waiting, "the program waiting for a key")

    def wait_polling(self, predicate, what, timeout=WAIT_SECONDS):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                self.fail("gave up after %.1f s waiting for %s" % (timeout, what))
            time.sleep(0.01)

    # A TERM in the middle of the way out ------------------------------------------------------

    RUNS = 300

    def test_a_term_around_f10_leaves_the_terminal_as_it_was(self):
        self.term_around_the_end(F10, b"Office", "exit 0")

    def test_a_term_around_an_error_stop_leaves_the_line_whole_or_absent(self):
        self.write("katalog.txt", GONE_CATALOGUE)
        self.term_around_the_end(ENTER + ENTER, b"Gone", "exit 2", line=GONE_LINE)

    def term_around_the_end(self, keys, first_item, exit_, line=None):
        """RUNS runs: keys that end the program with exit_, then a TERM 0-2 ms later. With
        line, standard output is a pipe, which must hold line after the exit, and line or
        nothing after a death by the TERM. The first run that goes wrong fails the test, with
        the seed of the delays; the count of each outcome goes to standard error."""
        seed = random.randrange(1 << 32)
        pick = random.Random(seed)
        outcomes = {}
        for run in range(self.RUNS):
            program = PtyProgram(self.fixture, stdout_pipe=line is not None)
            try:
                program.read_until(first_item, "the first paint")
                # 0-2 ms, most of them short: the way out itself takes well under one.
                delay = 0.002 * pick.random() ** 3
                program.send(keys)
                time.sleep(delay)  # on purpose: the TERM lands anywhere on the way out
                program.send_signal(signal.SIGTERM)
                status = program.wait_end()
                modes, output, stdout = program.finish()
            finally:
                program.close()
            outcome = status_text(status)
            where = "run %d of %d (seed %d, %.2f ms): %s, stdout %r" % (
                run + 1, self.RUNS, seed, delay * 1000, outcome, stdout)
            if outcome == exit_:
                self.assertEqual(stdout, line, where)
            elif outcome == "killed by SIGTERM":
                self.assertIn(stdout, (None,) if line is None else (b"", line), where)
            else:
                self.fail(where)
            self.assert_modes(modes, program.modes_before, "the terminal's modes, " + where)
            self.assertEqual(not_given_back(output), [], "left as taken, " + where)
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
        print("\n  %d runs: %s" % (self.RUNS, ", ".join(
            "%s %d" % item for item in sorted(outcomes.items()))), file=sys.stderr)

    # Ctrl-C -----------------------------------------------------------------------------------

    def test_ctrl_c_typed_while_a_load_never_ends_ends_with_255(self):
        cases = [  # (case, keys to the load, what the load's file is)
            ("topic, a pipe nobody writes", ("Down", "Down", "Down", "Enter", "Enter"),
             "tpipe.txt", os.mkfifo),
            ("catalogue, /dev/zero", (), "katalog.txt",
             lambda path: os.symlink("/dev/zero", path)),
        ]
        for what, keys, name, make in cases:
            with self.subTest(case=what):
                for stale in ("katalog.txt", "tpipe.txt"):  # what an earlier case left
                    if os.path.lexists(self.path(stale)):
                        os.remove(self.path(stale))
                if name != "katalog.txt":
                    self.write("katalog.txt", CATALOGUE)
                make(self.path(name))
                self.term.start_shell(cwd=self.fixture)
                run = self.term.shell_run(self.in_fixture(), stdout="out")
                pid = run.pid()
                self.addCleanup(end_if_running, pid)
                self.wait(lambda: runs_binary(pid), "catbrowse to start")
                if keys:
                    self.expect_menu("Office")
                    self.term.send_keys(*keys)
                    self.wait(lambda: in_load(pid, self.path(name)),
                              "the program opening the pipe")
                else:
                    # The first load never ends: it reads zeros for ever.
                    self.wait(lambda: not runs_binary(pid) or proc_cpu_seconds(pid) > 0.3,
                              "the load well under way")
                self.term.send_keys("C-c")
                status, before, after = run.wait_done()
                self.assertEqual(status, 255)
                self.assertEqual(after, before, "stty -g differs")
                with open(run.path("out"), "rb") as f:
                    self.assertEqual(f.read(), b"", "the program wrote to standard output")

    def test_ctrl_c_typed_on_the_top_menu_does_nothing(self):
        self.term.run(BINARY, cwd=self.fixture)
        self.expect_menu("Office")
        self.term.send_keys("C-c")
        self.term.send_keys("Down")
        self.expect_menu("Office", bar=2)

    # Long replies from the terminal -----------------------------------------------------------

    def test_long_terminal_replies_change_nothing(self):
        # CRs inside and past 4 KB: were a reply cut short and its rest taken for keys, an
        # Enter would open a menu and its end (ESC \) act as Esc.
        body = bytearray(b"x" * 6000)
        for at in (100, 4500, 5500):
            body[at] = 0x0D
        replies = {"DCS": b"\x1bP" + body + b"\x1b\\", "OSC": b"\x1b]" + body + b"\x1b\\"}
        for kind, reply in replies.items():
            with self.subTest(reply=kind):
                self.term.run(BINARY, cwd=self.fixture)
                self.expect_menu("Office")
                # A paste with no bracket marks is the bytes themselves, in one go.
                path = os.path.join(self.term.dir, "reply")
                with open(path, "wb") as f:
                    f.write(reply)
                self.term.tmux("load-buffer", "-b", "reply", path)
                self.term.tmux("paste-buffer", "-d", "-r", "-b", "reply", "-t", self.term.target)
                self.term.send_keys("Down")
                self.expect_menu("Office", bar=2)

    # Keys typed before the take-over ----------------------------------------------------------

    def test_keys_typed_while_the_first_catalogue_loads_keep_their_meaning(self):
        # katalog.txt a pipe: every list load opens it again and waits for us to write it.
        os.remove(self.path("katalog.txt"))
        fifo = self.path("katalog.txt")
        os.mkfifo(fifo)

        def serve():
            """Writes the catalogue into the pipe when the program has it open to read."""
            try:
                fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno == errno.ENXIO:  # nobody reads it
                    return
                raise
            try:
                os.write(fd, CATALOGUE)
            except OSError:
                pass  # the program had all it wanted, and closed it
            finally:
                os.close(fd)

        def served(predicate):
            def step():
                serve()
                return predicate()
            return step

        histories = {}
        for ahead in (False, True):
            with self.subTest(typed="before the take-over" if ahead else "on the menu"):
                self.term.run(BINARY, cwd=self.fixture)
                self.term.tmux("clear-history", "-t", self.term.target)
                pid = self.wait(lambda: runs_binary(self.term.pane_pid())
                                and self.term.pane_pid(), "catbrowse to start")
                self.addCleanup(end_if_running, pid)
                if ahead:
                    self.wait(lambda: in_load(pid, fifo), "the program waiting for the catalogue")
                    tty = os.open(self.term.display("#{pane_tty}"), os.O_RDONLY | os.O_NOCTTY)
                    try:
                        read_so_far = bytes_read(pid)
                        self.term.send_keys("x", "Enter")
                        # Arrived: still queued on the terminal, or read by the program.
                        self.wait(lambda: queued_input(tty) >= 2
                                  or bytes_read(pid) >= read_so_far + 2, "the keys typed")
                    finally:
                        os.close(tty)
                else:
                    self.wait(served(lambda: menu_shown(self.term, "Office")), "the top menu")
                    self.term.send_keys("x", "Enter")
                self.wait(served(lambda: menu_shown(self.term, "Letters")),
                          "the second-level menu of item 1")
                self.assertNotIn("x", self.term.capture_text())
                histories[ahead] = self.term.tmux("capture-pane", "-p", "-t", self.term.target,
                                                  "-S", "-", "-E", "-1")
        # The take-over pushes the rows down to the cursor into the scrollback: an echo of
        # what was typed would be there, and its line feed would push one row more.
        if len(histories) == 2:
            self.assertEqual(histories[True], histories[False], "the scrollback")

    # No descriptor left for the terminal ------------------------------------------------------

    def test_no_descriptor_left_for_the_terminal_stops_with_error_4(self):
        # Standard input, output and error, then the program's own pipe (3 and 4): /dev/tty
        # finds no descriptor left.
        settings = []
        if SANITIZED:  # LeakSanitizer's look at the exit needs descriptors of its own
            asan = os.environ.get("ASAN_OPTIONS")
            settings = ["ASAN_OPTIONS=%s" % ":".join(filter(None, (asan, "detect_leaks=0")))]
        self.term.start_shell(cwd=self.fixture)
        run = self.term.shell_run(["sh", "-c", 'ulimit -n 5 && exec env -C "$0" "$@"',
                                   self.fixture, *settings, BINARY], stdout="out")
        status, before, after = run.wait_done()
        with open(run.path("out"), "rb") as f:
            out = f.read()
        self.assertEqual((status, out),
                         (4, b"Runtime error 004 at 0003:%04X.\r\n" % errno.EMFILE))
        self.assertEqual(after, before, "stty -g differs")


if __name__ == "__main__":
    unittest.main(verbosity=2)
