"""tests/e2e/test_faults.py: catbrowse in a real terminal (tmux, 80x25) when the world around
it goes wrong: signals from outside, a terminal that stops, shrinks, hangs up or ends under it,
a break while a file is read, and files that are directories, unreadable, or dangling links.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_faults.py

Every way out must hand the terminal back with its modes as they were; a stop must hand it
back too, and a continue take it again and repaint the whole screen.
"""

import errno
import os
import platform
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import (BINARY, CATALOGUE, HEIGHT, OFFICE, SYSCALLS, WAIT_SECONDS,  # noqa: E402
                     WIDTH, blocked_in, dos, ending, menu_shown, proc_cpu_seconds,
                     proc_state, queued_input, runs_binary)
from pty_terminal import PtyTerminal, TerminalTimeout  # noqa: E402
from tmux_terminal import TmuxTerminal, parse_capture, trailing_blanks_unknown  # noqa: E402

# The error items under top item 3, by position.
DIRECTORY, UNREADABLE, DANGLING, LOOP, NO_DIRECTORY, FILE_AS_DIRECTORY = range(1, 7)

NOBODY = 65534
# Runs the rest of its arguments as nobody: root reads every file, so an unreadable one needs
# another user.
AS_NOBODY = ("import os, sys; os.setgroups([]); os.setgid(%d); os.setuid(%d); "
             "os.execvp(sys.argv[1], sys.argv[1:])" % (NOBODY, NOBODY))

# A job-control parent for the pane: it gives the terminal to the program's own process group
# and never takes it back, so a stop leaves the terminal as the program handed it over. A
# group whose parent sits in the same session is not orphaned: there SIGTSTP really stops.
JOB_PARENT = r"""
import os, signal, subprocess, sys, time
rundir, binary = sys.argv[1], sys.argv[2]

def put(name, text):
    path = os.path.join(rundir, name)
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.rename(path + ".tmp", path)

def modes():
    return subprocess.run(["stty", "-g"], capture_output=True, text=True).stdout.strip()

put("before", modes())
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpid())
    for number in (signal.SIGTTOU, signal.SIGPIPE):
        signal.signal(number, signal.SIG_DFL)
    os.execv(binary, [binary])
put("pid", str(pid))
status = os.waitpid(pid, 0)[1]
put("after", modes())
put("status", str(os.waitstatus_to_exitcode(status)))
time.sleep(3600)
"""


# /proc readers ---------------------------------------------------------------------------

def has_ended(pid):
    """Gone, or a zombie: tmux 3.3a under load at times leaves a pane's process unreaped."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return proc_state(pid) in ("Z", None)


def pending_signals(pid):
    """The process's and its thread's pending signal masks, as one integer; None if gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
    except FileNotFoundError:
        return None
    return int(fields["SigPnd"], 16) | int(fields["ShdPnd"], 16)


def tty_modes(tty):
    """stty -g of a terminal, read from a process of our own."""
    fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY)
    try:
        return subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, text=True,
                              check=True, timeout=10).stdout.strip()
    finally:
        os.close(fd)


def write_tty(tty, data):
    fd = os.open(tty, os.O_WRONLY | os.O_NOCTTY)
    try:
        os.write(fd, data)
    finally:
        os.close(fd)


def can_run_as_nobody():
    try:
        return subprocess.run([sys.executable, "-c", AS_NOBODY, "test", "-x", BINARY],
                              timeout=10).returncode == 0
    except OSError:
        return False


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class Faults(unittest.TestCase):
    def setUp(self):
        self.fixture = tempfile.mkdtemp(prefix="catbrowse-fixture-")
        os.chmod(self.fixture, 0o755)  # nobody runs the program in it, when we are root
        self.write("katalog.txt", CATALOGUE)
        self.write("office.txt", OFFICE)
        self.write("nf", b"a file, not a directory\r\n")
        os.mkdir(self.path("tdir.txt"))
        self.write("tlock.txt", OFFICE)
        os.chmod(self.path("tlock.txt"), 0)
        os.symlink("missing.txt", self.path("tdang.txt"))
        os.symlink("tloop.txt", self.path("tloop.txt"))
        self.term = TmuxTerminal()
        self.addCleanup(shutil.rmtree, self.fixture, ignore_errors=True)
        self.addCleanup(self.term.close)

    # Helpers -----------------------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.fixture, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        os.chmod(self.path(name), 0o644)

    def fail_with_screen(self, message):
        self.fail("%s\n%s" % (message, self.term.framed_screen()))

    def wait(self, predicate, what):
        try:
            return self.term.wait_until(predicate, what=what)
        except TerminalTimeout as timeout:
            self.fail(str(timeout))

    def expect_menu(self, first, bar=1):
        self.wait(lambda: menu_shown(self.term, first, bar), "menu %r, bar on %d" % (first, bar))

    def expect_screen(self, cells, what):
        self.wait(lambda: self.term.capture_cells() == cells, what)

    def in_fixture(self, as_nobody=False):
        """The command line that runs catbrowse in the fixture from the shell's directory."""
        argv = ["env", "-C", self.fixture, BINARY]
        return [sys.executable, "-c", AS_NOBODY] + argv if as_nobody else argv

    def start(self):
        self.term.run(BINARY, cwd=self.fixture)
        self.expect_menu("Office")
        return self.term.pane_pid()

    def expect_terminal_given_back(self):
        """The restore sequence reached the terminal: autowrap on, the cursor shown."""
        self.wait(self.term.wrap_on, "autowrap on")
        self.wait(lambda: self.term.cursor()[2], "the cursor shown")

    def expect_terminal_taken(self):
        self.wait(lambda: not self.term.wrap_on(), "autowrap off")
        self.wait(lambda: not self.term.cursor()[2], "the cursor hidden")

    # Signals from outside ----------------------------------------------------------------

    def test_term_quit_and_hup_from_outside_give_the_terminal_back(self):
        # (signal, exit status as the shell's $? gives it: 128 + n for a death by the signal)
        cases = [(signal.SIGTERM, 128 + signal.SIGTERM), (signal.SIGQUIT, 128 + signal.SIGQUIT),
                 (signal.SIGHUP, 255)]
        for number, status in cases:
            with self.subTest(signal=number.name):
                self.term.start_shell(cwd=self.fixture)
                self.term.type_line("ulimit -c 0")  # SIGQUIT leaves no core behind
                run = self.term.shell_run(self.in_fixture())
                self.expect_menu("Office")
                self.term.send_keys("Down")
                self.expect_menu("Office", bar=2)  # raw mode: the key got through at once
                os.kill(run.pid(), number)
                got_status, before, after = run.wait_done()
                self.assertEqual(got_status, status)
                self.assertEqual(after, before, "stty -g differs after " + number.name)
                self.expect_terminal_given_back()

    def test_a_pane_that_closes_hangs_the_program_up(self):
        for how in ("respawn-pane -k", "kill-pane"):
            with self.subTest(how=how):
                if how == "respawn-pane -k":
                    pid = self.start()
                    self.term.tmux("respawn-pane", "-k", "-t", self.term.target, "exec sleep 600")
                else:
                    # A second pane, so the session outlives the one that is killed.
                    command = "cd %s && exec %s" % (self.fixture, BINARY)
                    pane, pid = self.term.tmux(
                        "split-window", "-d", "-P", "-F", "#{pane_id} #{pane_pid}",
                        "-t", self.term.target, command).split()
                    pid = int(pid)

                    def drawn():
                        text = self.term.tmux("capture-pane", "-p", "-t", pane)
                        return "Office" in text

                    self.wait(drawn, "the menu in the second pane")
                    self.term.tmux("kill-pane", "-t", pane)
                self.wait(lambda: has_ended(pid), "process %d to end after %s" % (pid, how))

    def start_under_job_parent(self):
        """Starts catbrowse under JOB_PARENT in the pane, rather than as the pane's own
        process: tmux continues a pane's process that stops. Gives (pid, read), read(name)
        the text of JOB_PARENT's file name (pid, before, after, status), None until written."""
        rundir = os.path.join(self.term.dir, "job")
        os.mkdir(rundir)
        parent = os.path.join(self.term.dir, "job_parent.py")
        with open(parent, "w") as f:
            f.write(JOB_PARENT)
        self.term.run(sys.executable, cwd=self.fixture, args=(parent, rundir, BINARY))

        def read(name):
            try:
                with open(os.path.join(rundir, name)) as f:
                    return f.read()
            except FileNotFoundError:
                return None

        pid = int(self.wait(lambda: read("pid"), "the program's pid"))
        self.addCleanup(ending(pid))  # a failed check may leave it stopped
        return pid, read

    def test_stop_and_continue_hand_the_terminal_back_and_take_it_again(self):
        pid, read = self.start_under_job_parent()
        self.expect_menu("Office")
        cooked = read("before")
        tty = self.term.display("#{pane_tty}")
        raw = tty_modes(tty)
        self.assertNotEqual(raw, cooked, "the program did not take the terminal")
        screen = self.term.capture_cells()
        # SIGTSTP twice: the handler must be there again after the first resume.
        for number, round_ in ((signal.SIGTSTP, 1), (signal.SIGTSTP, 2), (signal.SIGSTOP, 1)):
            with self.subTest(stop=number.name, round=round_):
                os.kill(pid, number)
                self.wait(lambda: proc_state(pid) == "T", "the program stopped")
                if number == signal.SIGTSTP:
                    # Handed back before it stopped.
                    self.assertEqual(tty_modes(tty), cooked, "stty -g while stopped")
                    self.expect_terminal_given_back()
                # Whatever lands on the terminal meanwhile, the program must paint over.
                write_tty(tty, b"\x1b[0m\x1b[H\x1b[2Jjunk written while stopped")
                self.term.wait_for_text("junk written while stopped")
                os.kill(pid, signal.SIGCONT)
                self.expect_screen(screen, "the whole screen back after SIGCONT")
                self.assertEqual(tty_modes(tty), raw, "stty -g after SIGCONT")
                self.expect_terminal_taken()
        self.term.send_keys("Down")
        self.expect_menu("Office", bar=2)
        self.term.send_keys("F10")
        self.assertEqual(self.wait(lambda: read("status"), "the exit status"), "0")
        self.assertEqual(read("after"), cooked)

    def test_a_resize_shows_the_top_left_and_a_resize_back_the_whole_screen(self):
        pid = self.start()
        screen = self.term.capture_cells()
        tty = self.term.display("#{pane_tty}")
        blank = parse_capture("", 1, 1)[0][0]

        def resize(width, height):
            # Junk first: only a repaint can bring the picture back.
            write_tty(tty, b"\x1b[0m\x1b[H\x1b[2Jjunk before the resize")
            self.term.wait_for_text("junk before the resize")
            self.term.tmux("resize-window", "-t", self.term.target,
                           "-x", str(width), "-y", str(height))

        # A row that ends inside the window ends in blanks erased in its colour, which tmux
        # shows but capture-pane does not give.
        def shown(width, height):
            text = self.term.tmux("capture-pane", "-e", "-p", "-N", "-t", self.term.target)
            return trailing_blanks_unknown(parse_capture(text, width, height))

        for width, height in ((40, 10), (79, 24), (100, 30)):
            with self.subTest(size="%dx%d" % (width, height)):
                resize(width, height)
                want = trailing_blanks_unknown(
                    [[screen[y][x] if x < WIDTH and y < HEIGHT else blank
                      for x in range(width)] for y in range(height)])
                self.wait(lambda: shown(width, height) == want,
                          "the top-left %dx%d of the screen" % (width, height))
                self.assertFalse(has_ended(pid))
                resize(WIDTH, HEIGHT)
                self.expect_screen(screen, "the whole screen back at 80x25")
        self.term.send_keys("Down")
        self.expect_menu("Office", bar=2)

    def test_a_break_while_waiting_for_a_key_does_nothing(self):
        pid = self.start()
        screen = self.term.capture_cells()
        for _ in range(3):
            os.kill(pid, signal.SIGINT)
        self.wait(lambda: pending_signals(pid) == 0 and proc_state(pid) == "S",
                  "the breaks taken, and the program waiting again")
        self.assertEqual(self.term.capture_cells(), screen)
        self.term.send_keys("Down")
        self.expect_menu("Office", bar=2)
        self.term.send_keys("Up")
        self.expect_screen(screen, "the first screen again")

    def test_a_break_while_a_file_is_opened_or_read_ends_at_once_with_255(self):
        if platform.machine() not in SYSCALLS:
            self.skipTest("no system call numbers for %s" % platform.machine())
        # (case, the file that is a pipe, keys to reach its opening, what is written into it)
        cases = [
            ("catalogue, opening", "katalog.txt", (), None),
            ("catalogue, reading", "katalog.txt", (), b"Office\r\nTools\r\n"),
            ("topic, opening", "tpipe.txt", ("Down", "Down", "Down", "Enter", "Enter"), None),
            ("topic, reading", "tpipe.txt", ("Down", "Down", "Down", "Enter", "Enter"),
             b"=1=\r\nThe first line\r\n"),
        ]
        for what, name, keys, data in cases:
            with self.subTest(case=what):
                for stale in ("katalog.txt", "tpipe.txt"):  # a pipe a failed case left
                    if os.path.lexists(self.path(stale)):
                        os.remove(self.path(stale))
                self.write("katalog.txt", CATALOGUE)
                if name == "katalog.txt":
                    os.remove(self.path(name))
                os.mkfifo(self.path(name))
                self.term.start_shell(cwd=self.fixture)
                run = self.term.shell_run(self.in_fixture(), stdout="out")
                pid = run.pid()
                self.wait(lambda: runs_binary(pid), "catbrowse to start")
                if keys:
                    self.expect_menu("Office")
                    self.term.send_keys(*keys)
                self.wait(lambda: blocked_in(pid, "openat"), "the program opening the pipe")
                writer = None
                try:
                    if data is not None:
                        writer = os.open(self.path(name), os.O_WRONLY)
                        os.write(writer, data)

                        def consumed():
                            return queued_input(writer) == 0 and blocked_in(pid, "read")

                        self.wait(consumed, "the program reading the pipe for more")
                    os.kill(pid, signal.SIGINT)
                    status, before, after = run.wait_done()
                finally:
                    if writer is not None:
                        os.close(writer)
                self.assertEqual(status, 255)
                self.assertEqual(after, before, "stty -g differs")
                with open(run.path("out"), "rb") as f:
                    self.assertEqual(f.read(), b"", "the program wrote to standard output")
                if keys:
                    self.expect_terminal_given_back()

    def test_keys_typed_ahead_while_the_program_is_busy_keep_their_meaning(self):
        # A long catalogue, so every list load takes a while: the top list, then thousands of
        # lines before the key line of item 1.
        filler = b"".join(b"Filler line %06d\r\n" % n for n in range(400_000))
        self.write("katalog.txt", dos("Big", "Second", "=") + filler
                   + dos("=010000", "Item", "="))
        pid, read = self.start_under_job_parent()
        self.expect_menu("Big")
        # All the keys arrive while the program is stopped, so they wait for it together: the
        # line discipline holds 4095 bytes, the rest waits behind them. The last of the 4095 is
        # the ESC of Down; its "[B" follows at once. Before it come Enter and Escape pairs, a
        # list load each, which keep the program busy; whatever the time that takes, no
        # silence ever follows the ESC, so it must stay the start of Down.
        ahead = b"\r\x1b\x1b[A"  # Enter, Escape, Up: back on the top menu's first item
        keys = ahead * (4094 // len(ahead))
        keys += b"x" * (4094 - len(keys)) + b"\x1b[B"
        os.kill(pid, signal.SIGSTOP)
        self.wait(lambda: proc_state(pid) == "T", "the program stopped")
        self.term.send_hex(keys)
        tty = os.open(self.term.display("#{pane_tty}"), os.O_RDONLY | os.O_NOCTTY)
        try:
            held = self.term.wait_until(lambda: queued_input(tty) >= 4095 and queued_input(tty),
                                        what="the keys queued on the terminal")
        finally:
            os.close(tty)
        if held != 4095:
            self.skipTest("the line discipline holds %d bytes here, not 4095" % held)
        os.kill(pid, signal.SIGCONT)
        self.wait(lambda: menu_shown(self.term, "Big", bar=2) or read("status") is not None,
                  "the bar on item 2")
        self.assertIsNone(read("status"), "the program ended: Down was read as Escape")
        self.assertTrue(menu_shown(self.term, "Big", bar=2))

    # The end of the terminal -------------------------------------------------------------

    def test_end_of_input_on_the_terminal_ends_with_255_without_spinning(self):
        # Closing the master hangs the terminal up: the kernel sends SIGHUP and SIGCONT to
        # the session leader, and reads give end of input. With both signals blocked, the end
        # of input alone must end the program.
        for block_hangup in (False, True):
            with self.subTest(signals="blocked" if block_hangup else "delivered"):
                # The program leads a session of its own on a fresh pty; a blocked SIGCONT
                # still continues a process, but runs no handler.
                blocked = {signal.SIGHUP, signal.SIGCONT} if block_hangup else set()
                program = PtyTerminal([BINARY], self.fixture, blocked_signals=blocked)
                self.addCleanup(program.close)
                program.read_until(b"Office", "the menu")
                program.hang_up()
                try:
                    program.wait_end(timeout=1.0)
                except TerminalTimeout:
                    # Still running after a second: at least it must not spin.
                    self.assertLess(proc_cpu_seconds(program.pid), 0.5,
                                    "spinning after the hangup")
                    try:
                        program.wait_end()
                    except TerminalTimeout:
                        self.fail("running %.0f s after the hangup" % WAIT_SECONDS)
                self.assertEqual(os.waitstatus_to_exitcode(program.status), 255)
                cpu = program.rusage.ru_utime + program.rusage.ru_stime
                self.assertLess(cpu, 0.5, "CPU seconds used")

    # Files that cannot be read -----------------------------------------------------------

    def test_files_that_cannot_be_read_stop_with_their_error_numbers(self):
        as_nobody = os.geteuid() == 0
        if as_nobody and not can_run_as_nobody():
            as_nobody = None  # root, and no way to be anybody else: unreadable cannot be tried
        catalogue_cases = [  # (case, how katalog.txt is made, error number, errno)
            ("a directory", lambda p: os.mkdir(p), 5, errno.EISDIR),
            ("unreadable", lambda p: (self.write("katalog.txt", CATALOGUE), os.chmod(p, 0)),
             5, errno.EACCES),
            ("a dangling symlink", lambda p: os.symlink("missing.txt", p), 2, errno.ENOENT),
            ("a symlink loop", lambda p: os.symlink("katalog.txt", p), 3, errno.ELOOP),
        ]
        for what, make, number, system_error in catalogue_cases:
            with self.subTest(catalogue=what):
                if what == "unreadable" and as_nobody is None:
                    self.skipTest("root, and running as nobody is not possible here")
                self.remove_catalogue()
                make(self.path("katalog.txt"))
                self.term.start_shell(cwd=self.fixture)
                run = self.term.shell_run(self.in_fixture(bool(as_nobody)), stdout="out")
                status, before, after = run.wait_done()
                self.assertEqual(status, number)
                self.assertEqual(after, before, "stty -g differs")
                with open(run.path("out"), "rb") as f:
                    self.assertEqual(f.read(), b"Runtime error %03d at 0001:%04X.\r\n"
                                     % (number, system_error))
                # Stopped before the terminal was taken: nothing of ours was drawn.
                self.assertNotIn("░", self.term.capture_text())

        topic_cases = [  # (case, item under top item 3, error number, errno)
            ("a directory", DIRECTORY, 5, errno.EISDIR),
            ("unreadable", UNREADABLE, 5, errno.EACCES),
            ("a dangling symlink", DANGLING, 2, errno.ENOENT),
            ("a symlink loop", LOOP, 3, errno.ELOOP),
            ("a missing directory part", NO_DIRECTORY, 3, errno.ENOTDIR),
            ("a file as directory part", FILE_AS_DIRECTORY, 3, errno.ENOTDIR),
        ]
        for what, item, number, system_error in topic_cases:
            with self.subTest(topic=what):
                if what == "unreadable" and as_nobody is None:
                    self.skipTest("root, and running as nobody is not possible here")
                self.remove_catalogue()
                self.write("katalog.txt", CATALOGUE)
                self.term.start_shell(cwd=self.fixture)
                run = self.term.shell_run(self.in_fixture(bool(as_nobody)))
                self.expect_menu("Office")
                self.term.send_keys("Down", "Down", "Enter")
                self.expect_menu("Directory")
                self.term.send_keys(*["Down"] * (item - 1), "Enter")
                status, before, after = run.wait_done()
                self.assertEqual(status, number)
                self.assertEqual(after, before, "stty -g differs")
                line = "Runtime error %03d at 0001:%04X." % (number, system_error)
                if line not in "".join(self.term.capture_lines()):
                    self.fail_with_screen("%r is not on the terminal" % line)
                self.expect_terminal_given_back()

    def remove_catalogue(self):
        target = self.path("katalog.txt")
        if os.path.isdir(target) and not os.path.islink(target):
            os.rmdir(target)
        elif os.path.lexists(target):
            os.remove(target)


if __name__ == "__main__":
    unittest.main(verbosity=2)
