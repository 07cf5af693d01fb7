"""tests/e2e/test_answers.py: the terminal's answers to catbrowse's status requests never reach
the shell, and a link that holds them back, splits them or loses one changes no key and stops
drawing for no more than a second or two; a paste with no end mark holds keys typed by hand
for two seconds at most.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_answers.py

The program runs on a pty of the test's own (pty_terminal.PtyTerminal) as a shell's foreground
job, its terminal far away: each answer comes a while after the request. Every way out is
taken while an answer is owed, and what the shell would read after the program is read back
from the slave, the late answers still coming meanwhile.
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, CATALOGUE, CatalogueTest, dos, in_load  # noqa: E402
from pty_terminal import AT_ONCE, PtyTerminal, status_text  # noqa: E402

FAR = 0.2  # a far terminal: each answer comes this long after its request
SHELL_READS = FAR + 0.8  # how long the shell is read after the program: the last answer is in
# The normal end reads the owed answer for a second; no other way out may wait longer. The
# rest is room for a loaded machine.
END_BOUND = 1.6
ENTER, F10, CTRL_C = b"\r", b"\x1b[21~", b"\x03"

# One top item whose list holds one leaf, whose topic file is missing.
GONE_CATALOGUE = dos("Gone", "=010000", "Missing topic#nofile", "=")
# A long section: the viewer has something to scroll for as long as keys come.
LONG_OFFICE = dos("=1=", *("Line %04d of a long section, with a few words to show on it" % n
                           for n in range(1, 2001)), "=")


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class Answers(CatalogueTest):

    def start(self, answer_delay=FAR, **options):
        program = PtyTerminal([BINARY], self.fixture, answer_delay=answer_delay,
                              job_control=True, keep_slave=True, **options)
        self.addCleanup(program.close)
        return program

    def settle(self, program):
        """Until every answer owed has come and been read."""
        while program.answers_owed():
            program.take_for(0.01)
        program.take_for(0.05)

    def ask(self, program, keys):
        """Sends keys and reads until the update they bring has gone with its request: an
        answer is owed from then on, for FAR seconds."""
        before = program.status_requests
        program.send(keys)
        deadline = time.monotonic() + 5
        while program.status_requests == before:
            self.assertLess(time.monotonic(), deadline, "no status request after %r" % keys)
            program.take_for(0.005)

    def assert_nothing_left(self, program, what):
        left = program.left_for_shell(SHELL_READS)
        self.assertEqual(left, b"", "%s: left for the shell" % what)

    # Every way out ----------------------------------------------------------------------------

    def test_no_answer_reaches_the_shell_at_any_way_out(self):
        os.mkfifo(os.path.join(self.fixture, "tpipe.txt"))

        def f10(program):
            self.ask(program, program.down_key())
            program.write(F10)
            return 0

        def error_stop(program):
            self.ask(program, ENTER)  # the list, its answer owed, then its missing leaf
            program.write(ENTER)
            return 2

        def break_in_load(program):
            for _ in range(3):
                self.ask(program, program.down_key())
            self.ask(program, ENTER)  # the pipe's list; its leaf opens a pipe nobody writes
            program.write(ENTER)
            deadline = time.monotonic() + 5
            while not in_load(program.pid, os.path.join(self.fixture, "tpipe.txt")):
                self.assertLess(time.monotonic(), deadline, "the load never began")
                program.take_for(0.005)
            program.write(CTRL_C)
            return 255

        def term(program):
            self.ask(program, program.down_key())
            program.send_signal(signal.SIGTERM)
            return -signal.SIGTERM

        cases = (("F10", CATALOGUE, f10), ("an error stop", GONE_CATALOGUE, error_stop),
                 ("Ctrl-C in a load", CATALOGUE, break_in_load), ("SIGTERM", CATALOGUE, term))
        for what, catalogue, way_out in cases:
            with self.subTest(way_out=what):
                self.write("katalog.txt", catalogue)
                program = self.start()
                program.read_until(b"\x1b[5n", "the first paint")
                self.settle(program)
                code = way_out(program)
                taken = time.monotonic()
                status = program.wait_end()
                took = time.monotonic() - taken
                self.assertEqual(os.waitstatus_to_exitcode(status), code, status_text(status))
                self.assertLessEqual(took, END_BOUND, "%.2f s to the end" % took)
                self.assert_nothing_left(program, what)

    def test_no_answer_reaches_the_shell_while_stopped_or_after_the_resume(self):
        program = self.start()
        program.read_until(b"\x1b[5n", "the first paint")
        self.settle(program)
        self.ask(program, program.down_key())
        stopped_at = time.monotonic()
        program.send_signal(signal.SIGTSTP)
        program.wait_state(os.WIFSTOPPED, "the stop")
        self.assertLessEqual(time.monotonic() - stopped_at, END_BOUND, "the stop took long")
        # While it is stopped the shell reads the terminal: the answer must not be there.
        self.assertEqual(program.left_for_shell(FAR + 0.3), b"", "left for the shell while stopped")
        program.send_signal(signal.SIGCONT)
        program.wait_state(os.WIFCONTINUED, "the resume")
        self.ask(program, program.down_key())
        program.write(F10)
        self.assertEqual(os.waitstatus_to_exitcode(program.wait_end()), 0)
        self.assert_nothing_left(program, "after the resume")

    # A link that splits or loses answers -------------------------------------------------------

    def test_an_answer_split_after_its_esc_is_no_esc_key(self):
        # The rest of every answer 300 ms after its ESC: were that ESC the Esc key, the top
        # menu would end the program.
        program = self.start(answer_delay=0.1, split_answers=0.3)
        program.read_until(b"\x1b[5n", "the first paint")
        self.settle(program)
        for _ in range(3):
            self.ask(program, program.down_key())
            self.settle(program)
        self.assertIsNone(program.status, "the program ended (%s)" % program.state_text())
        self.assertTrue(program.screen.contains("Pipe"), "\n" + program.screen.dump())
        program.write(F10)
        self.assertEqual(os.waitstatus_to_exitcode(program.wait_end()), 0)
        self.assert_nothing_left(program, "after split answers")

    def test_one_lost_answer_stops_drawing_for_a_second_or_two(self):
        self.write("office.txt", LONG_OFFICE)
        program = self.start(answer_delay=0.3)
        program.read_until(b"\x1b[5n", "the first paint")
        self.settle(program)
        self.ask(program, ENTER)
        self.ask(program, ENTER)  # the viewer on the long section
        self.settle(program)
        # The third answer from here is lost; Downs 50 ms apart meanwhile, until three requests
        # have gone after it.
        lost = program.status_answered + 2
        program.lost_answers.add(lost)
        longest, last_output = 0.0, time.monotonic()
        end, next_key = last_output + 20, last_output
        while program.status_answered < lost + 4 and time.monotonic() < end:
            if time.monotonic() >= next_key:
                program.write(program.down_key())
                next_key += 0.05
            data, when = program.read_ready(max(next_key - time.monotonic(), 0))
            if data:
                longest = max(longest, when - last_output)
                last_output = when
        self.assertGreaterEqual(program.status_answered, lost + 4, "the requests stopped")
        self.assertLessEqual(longest, 2.5, "no drawing for %.1f s" % longest)
        program.write(F10)
        self.assertEqual(os.waitstatus_to_exitcode(program.wait_end()), 0)

    # A paste that never ends -------------------------------------------------------------------

    def test_keys_typed_after_a_paste_with_no_end_are_keys(self):
        program = self.start(answer_delay=AT_ONCE)
        program.read_until(b"\x1b[5n", "the first paint")
        self.settle(program)
        program.write(b"\x1b[200~pasted text, and no end mark")
        pasted = time.monotonic()
        first_output = None
        while time.monotonic() < pasted + 4:  # Downs by hand, 300 ms apart
            program.write(program.down_key())
            data, when = program.read_ready(0.3)
            if data and first_output is None:
                first_output = when
        self.assertIsNotNone(first_output, "no Down acted in 4 s")
        # The paste is over 2 s after its bytes stopped; the next Down acts.
        self.assertLessEqual(first_output - pasted, 2.0 + 0.3 + 0.3,
                             "%.1f s before a Down acted" % (first_output - pasted))
        program.write(F10)
        self.assertEqual(os.waitstatus_to_exitcode(program.wait_end()), 0)


if __name__ == "__main__":
    unittest.main()
