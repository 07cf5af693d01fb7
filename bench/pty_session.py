"""bench/pty_session.py: one program on a pseudo-terminal of 80x25, keys in, timed output back.

A Session is tests/e2e/pty_terminal.py's PtyTerminal, the harness the end-to-end tests use
too, with the benchmark's clocks on it: the program leads a session of its own on a fresh pty,
the clock starts at the exec itself, and every byte goes to a vt_screen.Screen. It writes keys,
reads the answers in bursts (a burst ends once QUIET seconds pass without a byte; its times are
those of its first and last bytes, from time.monotonic()), follows DECCKM to send arrows as the
program asked, and gives the memory figures: VmHWM from /proc/PID/status while the program
runs, ru_maxrss from os.wait4 once it has exited. Like a real terminal it answers the
program's status and cursor requests (CSI 5n, CSI 6n) the moment it takes them, or, as one
far away does, answer_delay seconds after: such an answer is written while the session waits
for output, and still after the program has exited, as a terminal does not know it has.

The output is read as fast as it comes (burst, send), or at a serial line's speed
(take_at_line_speed): B baud carry B/10 bytes a second, so every few milliseconds the reader
takes at most what the line could have carried since the last read, and the rest waits in the
kernel's queue as it would in a serial port's buffer. Keys are never held back.

Every child is started by the harness and ended by its pid (TERM, then KILL), at exit and on a
signal too; nothing else is ever signalled. Standard library only.
"""

import os
import sys
import time

# The harness and its screen live beside the end-to-end tests that use them too.
HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e")
sys.path.insert(0, HARNESS)
from pty_terminal import AT_ONCE, PtyTerminal, TerminalTimeout, end_all  # noqa: E402
from pty_terminal import on_signal  # noqa: E402,F401 - for the benchmarks
from vt_screen import HEIGHT, glyph_count  # noqa: E402,F401 - for the benchmarks

QUIET = 0.100  # seconds of silence that end a burst of output
ANSWER_TIMEOUT = 5.0  # a key that gets no answer in this long is recorded as unanswered
LINE_STEP = 0.005  # a slow line is read about this often while it carries bytes


def end_all_children():
    """Ends every child still running, each by its pid."""
    end_all()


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

    def __init__(self, argv, cwd, env, answer_delay=AT_ONCE):
        self.term = PtyTerminal(argv, cwd, env, answer_delay=answer_delay)
        self.tty_name = self.term.tty_name  # the program's terminal, for a harness to open too
        self.start = self.term.start
        self.pid = self.term.pid
        self.screen = self.term.screen

    @property
    def master(self):
        return self.term.master

    @property
    def eof(self):
        return self.term.eof

    @property
    def status(self):
        return self.term.status

    @property
    def rusage(self):
        return self.term.rusage

    @property
    def answers(self):
        """Status requests answered (or owed an answer) so far."""
        return self.term.status_requests

    def _readable(self, timeout):
        return self.term.readable(timeout)

    def _read_ready(self, timeout):
        return self.term.read_ready(timeout)

    def _read_at_most(self, count):
        """Up to count bytes that are there now, without waiting, and when they were read;
        (b"", None) if none."""
        data = self.term.read_at_most(count)
        return (data, self.term.last_read) if data else (b"", None)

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
            data, when = self._read_at_most(budget)
            line = line + len(data) / rate if len(data) == budget else None
            if data:
                run.last_byte = when
                run.data += data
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
        return self.term.take_for(seconds)

    def send(self, key):
        """Writes a key and reads its answer: (bytes, first, last), times from the write."""
        os.write(self.master, key)
        sent = time.monotonic()
        return self.burst(sent)

    def peak_kib(self):
        return self.term.peak_kib()

    def down_key(self):
        return self.term.down_key()

    def finish(self, timeout=5.0):
        """Waits for the child to exit on its own, draining the pty, and keeps its rusage;
        then writes the late answers still owed, as the terminal does not know it has gone."""
        try:
            self.term.wait_end(timeout)
        except TerminalTimeout:
            pass
        self.term.write_owed_answers()
        self.close()
        return self.rusage is not None

    def close(self):
        self.term.close()
