"""tests/e2e/pty_terminal.py: a program on a pseudo-terminal of its own, 80x25, held from the
master side as a terminal holds it: what the program writes is read and drawn on a
vt_screen.Screen, and the status and cursor requests in it (CSI 5n, CSI 6n) are answered
as a real terminal answers them, CSI 0n and CSI row;col R, in the order they came.

    term = PtyTerminal([binary], cwd=fixture)
    term.read_until(b"Office", "the top menu")
    term.send(b"\\x1b[21~")                       # F10
    status = term.wait_end()

How the terminal answers is the caller's to choose: AT_ONCE, as a terminal beside the program
does; a delay in seconds, as one far down a slow link does (the answer is written while the
harness waits on the master for anything, and still once the program has ended, as a
terminal does not know it has); or NEVER, a terminal that takes the requests and answers none.
Answers go only to bytes the harness has read: a terminal that stops reading (a test that
does not read the master) answers nothing meanwhile, as a real one would not.

A congested link may do worse, and the caller may have it do so: split_answers (seconds) has
the rest of each status answer come that long after its ESC, and lost_answers (a set the
caller may change as it goes) names the status answers, counted from 0, that never come.
Either way the answers keep their order, as on one link. Once the program has ended,
left_for_shell reads what a program started after it would read from the terminal, the late
answers still coming meanwhile.

Two ways to start the program. By default it leads a session of its own, with the slave as
its controlling terminal and its standard input, output and error: a child of this process,
so its exit status and resource usage come from wait4. With job_control, a fork of this
process leads the session instead and runs the program as its foreground job in a process
group of its own, as a shell does: a group whose parent sits in its session is not orphaned,
so a stop really stops it. That leader reports the program's pid and every change of its
state (stopped, continued, ended) through a pipe. Either way the clock (start) starts at
the exec itself, told by a pipe that closes on exec, so the cost of forking is not counted.

With keep_slave, a descriptor on the slave stays here too, to read the terminal's modes and
what waits in its input queue; the master then sees no end of file until read_to_end closes
it. With stdout_pipe, the program's standard output is a pipe of its own instead.

Every program is started here and ended by its pid (through a pidfd where there is one), at
close, at exit and by end_all; nothing else is ever signalled. Standard library only.
"""

import atexit
import errno
import fcntl
import os
import resource
import select
import signal
import struct
import termios
import time

from vt_screen import HEIGHT, WIDTH, Screen

AT_ONCE = 0.0  # answer_delay: a terminal beside the program
NEVER = None  # answer_delay: a terminal that answers no request

STATUS_ANSWER = b"\x1b[0n"

# How long a wait holds out by default; fixture.WAIT_SECONDS sets it for the tests.
WAIT_SECONDS = float(os.environ.get("CATBROWSE_E2E_WAIT", "20"))

_REPORT = struct.Struct("=ii")  # (what, value): what 0 gives the program's pid, 1 a wait status
_PID, _STATE = 0, 1


class TerminalTimeout(AssertionError):
    """A wait on the terminal gave up."""


def terminal_env(base=None):
    """The environment of a program in an xterm of 80x25: TERM=xterm-256color, and no LINES
    or COLUMNS to contradict the pty's size."""
    env = dict(os.environ if base is None else base, TERM="xterm-256color")
    for name in ("LINES", "COLUMNS"):
        env.pop(name, None)
    return env


def ended_status(status):
    return os.WIFEXITED(status) or os.WIFSIGNALED(status)


# Programs still running, to be ended at exit or on a signal.
_live = set()


def end_all():
    """Ends every program still running that a PtyTerminal started, each by its pid."""
    for term in list(_live):
        term.close()


atexit.register(end_all)


def on_signal(signum, _frame):
    """For SIGINT, SIGTERM and SIGHUP in a script: ends the programs, then the script."""
    end_all()
    raise SystemExit(128 + signum)


class PtyTerminal:
    """One program on a fresh 80x25 pty, and the terminal on its master side."""

    def __init__(self, argv, cwd, env=None, answer_delay=AT_ONCE, job_control=False,
                 keep_slave=False, stdout_pipe=False, blocked_signals=(), split_answers=None,
                 lost_answers=()):
        self.answer_delay = answer_delay
        self.split_answers = split_answers
        self.lost_answers = set(lost_answers)
        self.status_answered = 0  # status answers the terminal has come to, lost ones counted
        self.screen = Screen()
        self.output = bytearray()  # everything read from the master
        self.status_requests = 0  # CSI 5n taken, answered or not
        self.keypad_ss3 = False  # DECCKM as the program last set it: arrows as ESC O x
        self.eof = False  # the master has given end of file: every slave descriptor closed
        self.status = None  # the last state reported: a wait status
        self.ended = False
        self.rusage = None  # from wait4, once a child of ours has ended
        self.last_read = None  # when bytes were last read from the master
        self.stdout = None
        self.pid = None
        self.pidfd = None
        self.leader = None
        self.status_pipe = None
        self.out_pipe = None
        self._owed = []  # answers taken and not yet written: [when, bytes], oldest first
        self._pending = b""

        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", HEIGHT, WIDTH, 0, 0))
        os.set_blocking(master, False)
        self.master, self.slave = master, slave
        self.tty_name = os.ttyname(slave)
        self.modes_before = termios.tcgetattr(slave)
        env = terminal_env() if env is None else env
        exec_seen, exec_tell = os.pipe2(os.O_CLOEXEC)
        status_read, status_write = os.pipe() if job_control else (None, None)
        out_read, out_write = os.pipe() if stdout_pipe else (None, None)
        child = os.fork()
        if child == 0:
            try:
                for fd in (master, exec_seen, status_read, out_read):
                    if fd is not None:
                        os.close(fd)
                setup = (slave, out_write, cwd, argv, env, blocked_signals)
                if job_control:
                    _lead(setup, status_write, exec_tell)
                else:
                    os.setsid()
                    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                    _exec(*setup)
            finally:
                os._exit(127)
        os.close(exec_tell)
        for fd in (status_write, out_write):
            if fd is not None:
                os.close(fd)
        self.status_pipe, self.out_pipe = status_read, out_read
        _live.add(self)
        try:
            if job_control:
                self.leader = child
                self.pid = self._next_report("the program's pid")[1]
            else:
                self.pid = child
            # End of file: the program has exec'd, or died trying.
            while os.read(exec_seen, 1):
                pass
            self.start = time.monotonic()
        except BaseException:
            self.close()
            raise
        finally:
            os.close(exec_seen)
        if not keep_slave:
            os.close(self.slave)
            self.slave = None
        try:
            self.pidfd = os.pidfd_open(self.pid)
        except (AttributeError, OSError):
            self.pidfd = None

    # The terminal's side of the master --------------------------------------------------------

    def _take(self, data):
        """What the program wrote, as the terminal takes it: drawn, and answered."""
        self.output += data
        self.screen.feed(data)
        # DECCKM: the last of set and reset in the stream decides how arrows are sent.
        on, off = data.rfind(b"\x1b[?1h"), data.rfind(b"\x1b[?1l")
        if on != off:
            self.keypad_ss3 = on > off
        answers = self.screen.take_answers()
        if not answers:
            return
        self.status_requests += answers.count(STATUS_ANSWER)
        if self.answer_delay is NEVER:
            return
        when = time.monotonic() + self.answer_delay
        if self.split_answers is None and not self.lost_answers:
            self._owed.append([when, answers])
        else:
            for piece in [b"\x1b" + rest for rest in answers.split(b"\x1b")[1:]]:
                if piece == STATUS_ANSWER:
                    index = self.status_answered
                    self.status_answered += 1
                    if index in self.lost_answers:
                        continue
                    if self.split_answers is not None:
                        self._owe(when, piece[:1])
                        self._owe(when + self.split_answers, piece[1:])
                        continue
                self._owe(when, piece)
        self._write_due()

    def _owe(self, when, answer):
        """An answer to write at when, or once the one before it has gone: one link keeps
        the order."""
        if self._owed:
            when = max(when, self._owed[-1][0])
        self._owed.append([when, answer])

    def _write_due(self):
        """Writes the answers whose time has come; gives the seconds until the next is due,
        or None when none is owed."""
        while self._owed and self._owed[0][0] <= time.monotonic():
            if self.master is None:
                self._owed.clear()
                break
            answer = self._owed[0][1]
            try:
                written = os.write(self.master, answer)
            except BlockingIOError:
                return 0.01  # the program's input queue is full: again in a moment
            except OSError as error:
                if error.errno != errno.EIO:  # EIO: nobody holds the slave any more
                    raise
                written = len(answer)
            if written < len(answer):
                self._owed[0][1] = answer[written:]
            else:
                self._owed.pop(0)
        return max(self._owed[0][0] - time.monotonic(), 0) if self._owed else None

    def _select(self, fds, timeout):
        """The descriptors among fds that are readable within timeout seconds, the late
        answers written as they fall due meanwhile."""
        deadline = time.monotonic() + max(timeout, 0)
        while True:
            due = self._write_due()
            left = deadline - time.monotonic()
            wait = left if due is None else min(left, due)
            ready = select.select(fds, [], [], max(wait, 0))[0]
            if ready or time.monotonic() >= deadline:
                return ready

    def answers_owed(self):
        return bool(self._owed)

    def write_owed_answers(self):
        """Waits for every late answer still owed to fall due, and writes it."""
        while True:
            due = self._write_due()
            if due is None:
                return
            time.sleep(due)

    def read_some(self):
        """Reads what the master holds now, if anything, without waiting. False once the
        terminal has closed: every slave descriptor closed, and everything read."""
        return self.read_at_most(65536) is not None

    def read_at_most(self, count):
        """Up to count bytes that are there now, without waiting: b"" if none, None at the
        end of the output."""
        if self.eof or self.master is None:
            return None
        try:
            data = os.read(self.master, count)
        except (BlockingIOError, InterruptedError):
            return b""
        except OSError as error:
            if error.errno != errno.EIO:
                raise
            data = b""
        if not data:
            self.eof = True
            return None
        self.last_read = time.monotonic()  # before the drawing, which takes its own time
        self._take(data)
        return data

    def readable(self, timeout):
        """Whether output comes within timeout seconds, late answers written meanwhile."""
        if self.eof or self.master is None:
            return False
        return bool(self._select([self.master], timeout))

    def read_ready(self, timeout):
        """The bytes that arrive within timeout seconds, and when they were read; (b"", None)
        if none, or at the end of the output."""
        if not self.readable(timeout):
            return b"", None
        data = self.read_at_most(65536)
        return (data, self.last_read) if data else (b"", None)

    def read_until(self, marker, what=None, timeout=WAIT_SECONDS):
        """Reads the master until marker has come. A program that ends first fails the wait
        at once, with how it ended: with the slave held here the terminal never closes, and
        the wait would otherwise run out its time and say nothing of why."""
        what = what or repr(marker)
        deadline = time.monotonic() + timeout
        while marker not in self.output:
            if self.ended:
                self.read_some()  # what it wrote before its end may still be on its way
                if marker in self.output:
                    break
                raise AssertionError("the program ended (%s) before %s; the output ends %r"
                                     % (self.state_text(), what, bytes(self.output[-300:])))
            left = deadline - time.monotonic()
            if left <= 0:
                raise TerminalTimeout("gave up after %.1f s waiting for %s (%s); the output "
                                      "ends %r" % (timeout, what, self.state_text(),
                                                   bytes(self.output[-300:])))
            if self.master in self._select([self.master] + self._state_fds(), min(left, 0.1)):
                if not self.read_some():
                    raise AssertionError("the terminal closed before %s (%s)"
                                         % (what, self.state_text()))
            self._take_state_news()

    def take_for(self, seconds):
        """Reads whatever comes for seconds, answering as it goes; gives the bytes."""
        data = bytearray()
        deadline = time.monotonic() + seconds
        while not self.eof and time.monotonic() < deadline:
            data += self.read_ready(deadline - time.monotonic())[0]
        return bytes(data)

    def send(self, data, timeout=WAIT_SECONDS):
        """Writes data to the master, reading what the program writes meanwhile, so that a
        program that writes while it takes keys is never held up."""
        deadline = time.monotonic() + timeout
        data = bytes(data)
        while data:
            if time.monotonic() > deadline:
                raise TerminalTimeout("the program took no more keys in %.1f s (%s)"
                                      % (timeout, self.state_text()))
            self._write_due()
            readable, writable, _ = select.select([self.master], [self.master], [], 0.1)
            if readable:
                self.read_some()
            if writable:
                try:
                    data = data[os.write(self.master, data):]
                except BlockingIOError:
                    pass

    def write(self, data):
        """Writes data to the master at once, whatever the program is doing: keys typed
        blind. Gives the bytes written (0 where its input queue is full)."""
        try:
            return os.write(self.master, data)
        except BlockingIOError:
            return 0

    def down_key(self):
        return b"\x1bOB" if self.keypad_ss3 else b"\x1b[B"

    def modes(self):
        """The terminal's modes now, through the slave kept here."""
        return termios.tcgetattr(self.slave)

    def hang_up(self):
        """Closes the master, as a terminal emulator that ends does: the kernel hangs the
        terminal up. Nothing more is read or answered."""
        os.close(self.master)
        self.master = None
        self._owed.clear()

    def left_for_shell(self, seconds):
        """Once the program has ended, through the slave kept here: what a shell's line
        editor would read next, by byte, over the next seconds, while the terminal writes the
        answers still owed and its output is read. The slave stays open."""
        modes = termios.tcgetattr(self.slave)
        modes[3] &= ~(termios.ICANON | termios.ECHO)
        modes[6][termios.VMIN] = 0
        modes[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, modes)
        left = bytearray()
        deadline = time.monotonic() + seconds
        while True:
            if self.master is not None and not self.eof:
                self._write_due()
                self.read_some()
            left += os.read(self.slave, 4096)
            if time.monotonic() >= deadline:
                return bytes(left)
            time.sleep(0.01)

    def read_to_end(self, timeout=WAIT_SECONDS):
        """Once the program has ended: the slave kept here closed, everything it wrote read
        to the end of file, and its standard output read to the end. Gives (output, stdout)."""
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None
        deadline = time.monotonic() + timeout
        while not self.eof and time.monotonic() < deadline:
            self.readable(min(deadline - time.monotonic(), 0.1))
            self.read_some()
        if self.out_pipe is not None:
            stdout = bytearray()
            while time.monotonic() < deadline:
                if not select.select([self.out_pipe], [], [], 0.1)[0]:
                    continue
                chunk = os.read(self.out_pipe, 65536)
                if not chunk:
                    break
                stdout += chunk
            self.stdout = bytes(stdout)
        return bytes(self.output), self.stdout

    # The program's state ----------------------------------------------------------------------

    def _next_report(self, what, timeout=WAIT_SECONDS, read_output=True):
        """The next (what, value) from the session leader, reading the master meanwhile if
        asked."""
        deadline = time.monotonic() + timeout
        while len(self._pending) < _REPORT.size:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TerminalTimeout("gave up after %.1f s waiting for %s" % (timeout, what))
            reading = read_output and self.master is not None and not self.eof
            ready = self._select([self.status_pipe] + ([self.master] if reading else []),
                                 min(left, 0.1))
            if self.master in ready:
                self.read_some()
            if self.status_pipe in ready:
                self._read_reports()
        report = _REPORT.unpack(self._pending[:_REPORT.size])
        self._pending = self._pending[_REPORT.size:]
        if report[0] == _STATE:
            self._note(report[1])
        return report

    def _read_reports(self):
        chunk = os.read(self.status_pipe, 64)
        if not chunk:
            raise AssertionError("the session leader ended without a word")
        self._pending += chunk

    def _state_fds(self):
        """What becomes readable when the program's state changes: the leader's pipe; for a
        child of ours its pidfd, at its end (a stop is looked for on every round)."""
        if self.ended:
            return []
        if self.leader is not None:
            return [self.status_pipe]
        return [self.pidfd] if self.pidfd is not None else []

    def _take_state_news(self):
        """Takes every change of the program's state reported so far, without waiting."""
        if self.ended:
            return
        if self.leader is None:
            self._poll_child()
            return
        if select.select([self.status_pipe], [], [], 0)[0]:
            self._read_reports()
        while len(self._pending) >= _REPORT.size:
            report = _REPORT.unpack(self._pending[:_REPORT.size])
            self._pending = self._pending[_REPORT.size:]
            if report[0] == _STATE:
                self._note(report[1])

    def _note(self, status):
        self.status = status
        self.ended = ended_status(status)

    def _poll_child(self):
        """A child of ours: takes its state if it has changed. Never waits."""
        pid, status, usage = os.wait4(self.pid, os.WNOHANG | os.WUNTRACED | os.WCONTINUED)
        if pid == self.pid:
            self._note(status)
            if self.ended:
                self.rusage = usage
            return True
        return False

    def _next_state(self, what, timeout, read_output):
        """Waits for the next change of the program's state, at most timeout seconds."""
        if self.leader is not None:
            self._next_report(what, timeout, read_output)
            return
        deadline = time.monotonic() + timeout
        while not self._poll_child():
            left = deadline - time.monotonic()
            if left <= 0:
                raise TerminalTimeout("gave up after %.1f s waiting for %s" % (timeout, what))
            reading = read_output and self.master is not None and not self.eof
            # The pidfd tells an end at once; a stop or a continue is looked for every 10 ms.
            fds = ([self.pidfd] if self.pidfd is not None else []) + (
                [self.master] if reading else [])
            if self.master in self._select(fds, min(left, 0.01)):
                self.read_some()

    def wait_state(self, want, what, timeout=WAIT_SECONDS, read_output=True):
        """Until the program's state satisfies want(status). Gives the status."""
        deadline = time.monotonic() + timeout
        while self.status is None or not want(self.status):
            if self.ended:
                raise AssertionError("the program ended (%s) before %s"
                                     % (self.state_text(), what))
            self._next_state(what, max(deadline - time.monotonic(), 0), read_output)
        return self.status

    def wait_end(self, timeout=WAIT_SECONDS, read_output=True):
        """Until the program has ended, reading its terminal meanwhile unless told not to.
        Gives the wait status."""
        return self.wait_state(ended_status, "the program to end", timeout, read_output)

    def state_text(self):
        if self.status is None:
            return "running" if self.pid is not None else "not started"
        return status_text(self.status)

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

    def peak_kib(self):
        """VmHWM: the peak resident set of the program's own memory since its exec. Unlike
        ru_maxrss it leaves out the pages of this script that the forked child held until
        then. None once it is gone."""
        try:
            with open("/proc/%d/status" % self.pid) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except (OSError, ValueError):
            pass
        return None

    def close(self):
        """Ends the program if it still runs (TERM, and KILL a second later, reading its
        terminal meanwhile so that nothing holds it), and the session leader after it;
        closes everything. Safe to call twice."""
        _live.discard(self)
        if self.pid is not None and not self.ended:
            for number, grace in ((signal.SIGTERM, 1.0), (signal.SIGKILL, WAIT_SECONDS)):
                self.send_signal(signal.SIGCONT)
                self.send_signal(number)
                try:
                    self.wait_end(timeout=grace)
                    break
                except (AssertionError, OSError):
                    pass
        if self.leader is not None:
            if self.pid is None:  # it never said which: nothing of it to wait for
                os.kill(self.leader, signal.SIGKILL)
            try:
                os.waitpid(self.leader, 0)
            except ChildProcessError:
                pass
            self.leader = None
        elif self.pid is not None and not self.ended:
            try:
                os.waitpid(self.pid, 0)  # killed, and not yet seen to end
            except ChildProcessError:
                pass
        for name in ("master", "slave", "status_pipe", "out_pipe", "pidfd"):
            fd = getattr(self, name)
            if fd is not None:
                os.close(fd)
                setattr(self, name, None)
        self._owed.clear()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def _exec(slave, out_write, cwd, argv, env, blocked_signals):
    """In the child, the slave its controlling terminal already: becomes the program."""
    # Python ignores SIGPIPE and SIGXFSZ, and an ignored signal stays ignored across exec:
    # everything back to its default, as a shell starts a program.
    for number in signal.valid_signals():
        if number not in (signal.SIGKILL, signal.SIGSTOP):
            try:
                signal.signal(number, signal.SIG_DFL)
            except (OSError, ValueError):
                pass
    signal.pthread_sigmask(signal.SIG_SETMASK, set(blocked_signals))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # no core from SIGQUIT and its kin
    os.dup2(slave, 0)
    os.dup2(slave if out_write is None else out_write, 1)
    os.dup2(slave, 2)
    for fd in (slave, out_write):
        if fd is not None and fd > 2:
            os.close(fd)
    os.chdir(cwd)
    os.execvpe(argv[0], argv, env)


def _lead(setup, status_write, exec_tell):
    """In the forked session leader: starts the program as its foreground job and reports
    on it until it ends."""
    slave = setup[0]
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    child = os.fork()
    if child == 0:
        try:
            os.close(status_write)
            os.setpgid(0, 0)
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            os.tcsetpgrp(slave, os.getpid())
            _exec(*setup)
        finally:
            os._exit(127)
    # The program's group is its own from here on, whichever of the two runs first.
    try:
        os.setpgid(child, child)
    except OSError:
        pass  # it has exec'd already, or ended
    os.close(exec_tell)
    os.close(slave)
    if setup[1] is not None:
        os.close(setup[1])
    os.write(status_write, _REPORT.pack(_PID, child))
    while True:
        _, status = os.waitpid(child, os.WUNTRACED | os.WCONTINUED)
        os.write(status_write, _REPORT.pack(_STATE, status))
        if ended_status(status):
            break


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
    if os.WIFCONTINUED(status):
        return "continued"
    return "status %#x" % status
