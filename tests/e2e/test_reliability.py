"""tests/e2e/test_reliability.py: the ways catbrowse ends, held to whatever happens around
them: a terminal that stops reading, signals the program has no use for, a TERM in the middle
of the way out, Ctrl-C while a load never ends, long terminal replies, keys typed before the
take-over, and no descriptor left for the terminal.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_reliability.py

tmux always reads what the program writes, so where the terminal must stop reading, or where
hundreds of runs must go fast, the program runs on a pty of the test's own instead: a
pty_terminal.PtyTerminal with job control, which answers status requests as a terminal does,
or, where a test says so, answers none.
"""

import errno
import os
import platform
import random
import signal
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import (BINARY, CATALOGUE, SANITIZED, SYSCALLS, WAIT_SECONDS,  # noqa: E402
                     CatalogueTest, blocked_in, dos, ending, in_load, menu_shown,
                     proc_cpu_seconds, proc_state, queued_input, runs_binary)
from pty_terminal import (AT_ONCE, NEVER, PtyTerminal, TerminalTimeout,  # noqa: E402
                          signal_name, status_text)
from tmux_terminal import TmuxTerminal  # noqa: E402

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


def bytes_read(pid):
    """rchar of /proc/PID/io: the bytes pid has read so far, from anything; 0 unknown."""
    try:
        with open("/proc/%d/io" % pid) as f:
            return int(dict(line.split(":", 1) for line in f)["rchar"])
    except (OSError, KeyError, ValueError):
        return 0


def modes_text(modes):
    """termios modes in short: the four flag words, and VMIN and VTIME."""
    iflag, oflag, cflag, lflag, _, _, cc = modes
    return "iflag %#x oflag %#x cflag %#x lflag %#x vmin %r vtime %r" % (
        iflag, oflag, cflag, lflag, cc[termios.VMIN], cc[termios.VTIME])


# A terminal of our own ------------------------------------------------------------------------

def stall(program, keys):
    """Stops reading the terminal and sends keys, round after round, each when the last is
    read, until the program's output fills the terminal and it blocks writing."""
    deadline = time.monotonic() + WAIT_SECONDS
    rounds = 0
    seen = 0  # consecutive looks that found it blocked in write
    while seen < 2:
        if time.monotonic() > deadline:
            raise TerminalTimeout("the program never blocked writing in %.1f s (%d rounds)"
                                  % (WAIT_SECONDS, rounds))
        if queued_input(program.slave) == 0 and program.write(keys[rounds % len(keys)]):
            rounds += 1
        time.sleep(0.01)
        seen = seen + 1 if blocked_in(program.pid, "write") else 0


def finish(program):
    """Once the program has ended: the terminal's modes, everything it wrote, read to the end,
    and its standard output. The modes are read first: reading the rest closes the slave."""
    modes = program.modes()
    output, stdout = program.read_to_end()
    return modes, output, stdout


def started_on(pid, argv, cwd):
    """A PtyTerminal whose program takes pid, which a program that has ended handed on: the
    kernel's last pid set just below it, as checkpoint tools do (root only). None where that
    is not allowed, or where other processes took the pid first every time."""
    for _ in range(20):
        try:
            with open("/proc/sys/kernel/ns_last_pid", "w") as f:
                f.write(str(pid - 1))
        except OSError:
            return None
        program = PtyTerminal(argv, cwd)
        if program.pid == pid:
            return program
        program.close()
    return None


# The tests ------------------------------------------------------------------------------------

@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class Reliability(CatalogueTest):
    def setUp(self):
        super().setUp()
        self._term = None

    # Helpers ----------------------------------------------------------------------------------

    @property
    def term(self):
        if self._term is None:
            self._term = TmuxTerminal()
            self.addCleanup(self._term.close)
        return self._term

    def pty_program(self, stdout_pipe=False, answer_delay=AT_ONCE):
        """catbrowse on a pty of the test's own, started in the fixture as a shell's
        foreground job, the slave kept here to read its modes."""
        program = PtyTerminal([BINARY], self.fixture, answer_delay=answer_delay,
                              job_control=True, keep_slave=True, stdout_pipe=stdout_pipe)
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
                # One that answers would have the program wait for each answer before its
                # next screenful; one that answers none is given up on within a second, and
                # from then on written to until it is full.
                program = self.pty_program(answer_delay=NEVER)
                program.read_until(b"Office", "the top menu")
                program.send(ENTER + ENTER)
                program.read_until(b"Line 0002", "the viewer")
                # Back to the menu and into the viewer again, round after round: every round
                # a screenful.
                stall(program, [ESCAPE, ENTER])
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
                modes, output, _ = finish(program)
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
            # 0-2 ms, most of them short: the way out itself takes well under one.
            delay = 0.002 * pick.random() ** 3
            program = PtyTerminal([BINARY], self.fixture, job_control=True, keep_slave=True,
                                  stdout_pipe=line is not None)
            try:
                program.read_until(first_item, "the first paint")
                program.send(keys)
                time.sleep(delay)  # on purpose: the TERM lands anywhere on the way out
                program.send_signal(signal.SIGTERM)
                status = program.wait_end()
                modes, output, stdout = finish(program)
            except AssertionError as error:
                raise self.failureException("run %d of %d (seed %d, %.2f ms): %s" % (
                    run + 1, self.RUNS, seed, delay * 1000, error)) from None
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

    # A terminal that never answers ----------------------------------------------------------------

    # The owed answer waited for a quarter of a second, and room for a loaded machine.
    NEVER_ANSWERED_BOUND = 0.75

    def test_every_end_on_a_terminal_that_never_answers_waits_a_quarter_second_at_most(self):
        # The status request of the first paint stays owed: every way out waits for its
        # answer a quarter of a second at most, the signal handlers' as well as the program's
        # own, and a TERM in the middle of the wait changes nothing of what is handed back.
        cases = [  # (keys, seconds from them to a TERM or None, the end's outcomes)
            (F10, None, ("exit 0",)),
            (F10, 0.1, ("exit 0", "killed by SIGTERM")),
            (b"", 0, ("killed by SIGTERM",)),
        ]
        for keys, term_after, outcomes in cases:
            with self.subTest(keys=keys, term_after=term_after):
                program = self.pty_program(answer_delay=NEVER)
                program.read_until(b"Office", "the top menu")
                program.read_until(b"\x1b[5n", "the first paint's status request")
                program.send(keys)
                pressed = time.monotonic()
                if term_after is not None:
                    time.sleep(term_after)  # on purpose: into the wait for the answer
                    program.send_signal(signal.SIGTERM)
                status = program.wait_end()
                took = time.monotonic() - pressed
                modes, output, _ = finish(program)
                self.assertIn(status_text(status), outcomes)
                self.assertLess(took, self.NEVER_ANSWERED_BOUND,
                                "%.2f s from the keys to the end" % took)
                self.assert_modes(modes, program.modes_before, "the terminal's modes")
                self.assertEqual(not_given_back(output), [], "left as taken")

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
                self.addCleanup(ending(pid))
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
                self.addCleanup(ending(pid))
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

    # A cleanup and a pid handed on ------------------------------------------------------------

    def test_a_cleanup_ends_its_own_program_and_never_one_that_took_its_pid_since(self):
        # Pids wrap (pid_max is 32768 on many machines) while the tests start hundreds of
        # programs, all of them this binary: a test's cleanup that killed by pid once killed
        # another test's catbrowse before its first paint.
        first = PtyTerminal([BINARY], self.fixture)
        self.addCleanup(first.close)
        cleanup = ending(first.pid)
        first.read_until(b"Office", "the first paint")
        first.send(F10)
        first.wait_end()
        first.close()
        second = started_on(first.pid, [BINARY], self.fixture)
        if second is None:
            self.skipTest("no way to hand a pid on here (root only)")
        self.addCleanup(second.close)
        cleanup()
        second.read_until(b"Office", "the first paint of the program that took the pid")
        self.assertTrue(runs_binary(second.pid), "the program on the pid handed on")
        ending(second.pid)()
        self.assertEqual(status_text(second.wait_end()), "killed by SIGKILL")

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
