"""tests/e2e/test_pty_terminal.py: the pty harness answers as a terminal does, and as the
terminal a test asks for: at once, late, or never. The program is a small Python script on the
harness's pty that asks, waits half a second for the answer, and says on its standard output
(a pipe of its own) what came and when. And a wait for output fails at once, saying how, when
the program ends before the output came.

    python3 tests/e2e/test_pty_terminal.py
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_terminal import AT_ONCE, NEVER, WAIT_SECONDS, PtyTerminal  # noqa: E402

# Raw mode, the request written to the terminal (standard error), then whatever the terminal
# sends back within half a second, and the seconds it took: on standard output.
ASKER = r"""
import os, select, sys, time, tty
tty.setraw(0)
os.write(2, bytes.fromhex(sys.argv[1]))
asked, answer = time.monotonic(), b""
while not answer.endswith((b"n", b"R")) and select.select([0], [], [], 0.5)[0]:
    answer += os.read(0, 64)
os.write(1, b"%r %.3f" % (answer, time.monotonic() - asked))
"""

CURSOR_TO_3_7 = b"\x1b[3;7H"


class Answers(unittest.TestCase):
    def test_requests_are_answered_as_the_terminal_asked_for_does(self):
        cases = [  # (what, answer_delay, request, answer, least seconds, most seconds)
            ("status, at once", AT_ONCE, b"\x1b[5n", b"\x1b[0n", 0, 0.3),
            ("cursor, at once", AT_ONCE, CURSOR_TO_3_7 + b"\x1b[6n", b"\x1b[3;7R", 0, 0.3),
            ("status, late", 0.2, b"\x1b[5n", b"\x1b[0n", 0.2, 0.45),
            ("status, never", NEVER, b"\x1b[5n", b"", 0.5, None),
            ("cursor, never", NEVER, CURSOR_TO_3_7 + b"\x1b[6n", b"", 0.5, None),
        ]
        for what, delay, request, answer, least, most in cases:
            with self.subTest(case=what):
                with PtyTerminal([sys.executable, "-c", ASKER, request.hex()], os.getcwd(),
                                 answer_delay=delay, stdout_pipe=True) as term:
                    term.wait_end()
                    _, said = term.read_to_end()
                got, took = said.rsplit(b" ", 1)
                self.assertEqual(got, repr(answer).encode())
                self.assertGreaterEqual(float(took), least)
                if most is not None:
                    self.assertLessEqual(float(took), most)
                self.assertEqual(term.status_requests, request.count(b"\x1b[5n"))


class Waits(unittest.TestCase):
    def test_a_program_that_ends_before_what_is_waited_for_fails_the_wait_at_once(self):
        # The slave held here as well, so the terminal never closes: only the program's end
        # can tell the wait that nothing more will come.
        for job_control in (False, True):
            with self.subTest(job_control=job_control):
                argv = [sys.executable, "-c", "import os; os.write(1, b'no menu'); os._exit(3)"]
                with PtyTerminal(argv, os.getcwd(), job_control=job_control,
                                 keep_slave=True) as term:
                    started = time.monotonic()
                    with self.assertRaisesRegex(AssertionError,
                                                r"ended \(exit 3\) before the menu.*no menu"):
                        term.read_until(b"Office", "the menu")
                    self.assertLess(time.monotonic() - started, WAIT_SECONDS / 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
