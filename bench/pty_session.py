"""bench/pty_session.py: one program on a pseudo-terminal of 80x25, keys in, timed output back.

A Session forks and execs the program on the slave side of a fresh pty (a session of its own,
the slave its controlling terminal and stdio, TIOCSWINSZ for the size), holds the master side,
and starts its clock at the exec itself. It writes keys, reads the answers in bursts (a burst
ends once QUIET seconds pass without a byte; its times are those of its first and last bytes,
from time.monotonic()), feeds every byte to a vt_screen.Screen, follows DECCKM to send arrows
as the program asked, and gives the memory figures: VmHWM from /proc/PID/status while the
program runs, ru_maxrss from os.wait4 once it has exited. Like a real terminal it answers the
program's status and cursor requests (CSI 5n, CSI 6n) the moment it takes them, or, as one
far away does, answer_delay seconds after: such an answer is written while the session waits
for output, and still after the program has exited, as a terminal does not know it has.

The output is read as fast as it comes (burst, send), or at a serial line's speed
(take_at_line_speed): B baud carry B/10 bytes a second, so every few milliseconds the reader
takes at most what the line could have carried since the last read, and the rest waits in the
kernel's queue as it would in a serial port's buffer. Keys are never held back.

Every child is started here and ended by its pid (TERM, then KILL), at exit and on a signal
too; nothing else is ever signalled. Standard library only.
"""

import atexit
import errno
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

from vt_screen import HEIGHT, WIDTH, Screen

QUIET = 0.100  # seconds of silence that end a burst of output
ANSWER_TIMEOUT = 5.0  # a key that gets no answer in this long is recorded as unanswered
LINE_STEP = 0.005  # a slow line is read about this often while it carries bytes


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


def end_all_children():
    """Ends every child still running, each by its pid."""
    for pid in list(_live_children):
        _end_child(pid)


atexit.register(end_all_children)


def on_signal(signum, _frame):
    """For SIGINT, SIGTERM and SIGHUP: ends the children, then this script."""
    end_all_children()
    sys.exit(128 + signum)


class LineRun:
    """What take_at_line_speed saw: the bytes taken, when each key was written and when the
    last byte was taken (time.monotonic()), whether the output went quiet before the limit,
    and how many status requests were answered meanwhile."""

    def __init__(self):
        self.data = bytearray()
        self.key_times = []
        self.last_byte = None
        self.drained = False
        self.answers = 0

    def drawing_after_last_key(self):
        """Seconds from the last key's write to the last byte taken; 0 if nothing came after."""
        if not self.key_times or self.last_byte is None:
            return 0.0
        return max(0.0, self.last_byte - self.key_times[-1])


class Session:
    """One program on a fresh 80x25 pty: keys in, timed bursts of output back."""

    def __init__(self, argv, cwd, env, answer_delay=0.0):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", HEIGHT, WIDTH, 0, 0))
        self.tty_name = os.ttyname(slave)  # the program's terminal, for a harness to open too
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
        self.answers = 0  # status requests answered
        self.answer_delay = answer_delay
        self._owed = []  # late answers not yet written: (when, bytes), oldest first

    def _take(self, data):
        self.screen.feed(data)
        # DECCKM: the last of set/reset in the stream decides how a real terminal sends arrows.
        on, off = data.rfind(b"\x1b[?1h"), data.rfind(b"\x1b[?1l")
        if on != off:
            self.keypad_ss3 = on > off
        answers = self.screen.take_answers()
        if answers:
            self.answers += answers.count(b"\x1b[0n")
            if self.answer_delay:
                self._owed.append((time.monotonic() + self.answer_delay, answers))
            else:
                os.write(self.master, answers)

    def _answer_owed(self):
        """Writes the late answers whose time has come; the seconds until the next, or None."""
        while self._owed and self._owed[0][0] <= time.monotonic():
            os.write(self.master, self._owed.pop(0)[1])
        return self._owed[0][0] - time.monotonic() if self._owed else None

    def _readable(self, timeout):
        """Whether output comes within timeout seconds, late answers written meanwhile."""
        deadline = time.monotonic() + max(timeout, 0)
        while True:
            due = self._answer_owed()
            left = deadline - time.monotonic()
            if due is None or due >= left:
                return bool(select.select([self.master], [], [], max(left, 0))[0])
            if select.select([self.master], [], [], max(due, 0))[0]:
                return True

    def _read_ready(self, timeout):
        """Bytes that arrive within timeout seconds, with the time they were read; b"" if none."""
        if self.eof:
            return b"", None
        if not self._readable(timeout):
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

    def _read_at_most(self, count):
        """Up to count bytes that are there now, without waiting; b"" if none."""
        if self.eof or not self._readable(0):
            return b""
        try:
            data = os.read(self.master, count)
        except OSError as error:
            if error.errno != errno.EIO:
                raise
            data = b""
        if not data:
            self.eof = True
        return data

    def take_at_line_speed(self, baud, keys=(), every=0.0, quiet=1.0, limit=300.0):
        """Takes the output as a serial line of baud bits a second carries it, 10 bits a byte,
        while it writes keys, the first at once and one every `every` seconds after it. Ends
        once the queue has run dry and no byte has come for quiet seconds since the last key
        was written, at the end of the output, or after limit seconds."""
        rate = baud / 10
        step = max(1, int(rate * LINE_STEP))  # bytes a read waits for while the line is busy
        run = LineRun()
        answered = self.answers
        start = time.monotonic()
        # While the queue holds bytes, the moment the line finished those taken so far; None
        # while it is empty, and the line idles until the program writes again.
        line = None
        while not self.eof:
            now = time.monotonic()
            while len(run.key_times) < len(keys) and now >= start + len(run.key_times) * every:
                os.write(self.master, keys[len(run.key_times)])
                run.key_times.append(time.monotonic())
            next_key = (start + len(run.key_times) * every if len(run.key_times) < len(keys)
                        else float("inf"))
            settled = max([start, *run.key_times[-1:], *([run.last_byte] if run.data else [])])
            if line is None and next_key == float("inf") and now - settled >= quiet:
                run.drained = True
                break
            if now - start >= limit:
                break
            if line is None:
                wait = min(next_key, settled + quiet, start + limit) - now
                if self._readable(wait):
                    line = time.monotonic()  # the first bit goes out as the byte arrives
                continue
            due = line + step / rate
            if now < due:
                time.sleep(min(due, next_key) - now)
                continue
            budget = int((now - line) * rate)
            data = self._read_at_most(budget)
            line = line + len(data) / rate if len(data) == budget else None
            if data:
                run.last_byte = time.monotonic()
                run.data += data
                self._take(data)
        run.answers = self.answers - answered
        return run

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

    def take_for(self, seconds):
        """Reads whatever comes for seconds, answering as it goes; gives the bytes."""
        data = bytearray()
        deadline = time.monotonic() + seconds
        while not self.eof and time.monotonic() < deadline:
            data += self._read_ready(deadline - time.monotonic())[0]
        return bytes(data)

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
        while self._owed:
            time.sleep(max(0, self._owed[0][0] - time.monotonic()))
            self._answer_owed()
        self.close()
        return self.rusage is not None

    def close(self):
        if self.pid in _live_children:
            _end_child(self.pid)
        if self.master is not None:
            os.close(self.master)
            self.master = None

