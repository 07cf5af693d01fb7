"""tests/e2e/test_edges.py: the keys and ends at the edges of what the README promises: Alt
with a key that begins a terminal string is still Esc and the key, Ctrl-Z and Ctrl-\\ are plain
keys while the first catalogue loads, F10 on a terminal that has never answered a status
request ends at once, and keys that come faster than pictures ring each its own bells.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_edges.py

The program runs on a pty of the test's own (pty_terminal.PtyTerminal).
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, CATALOGUE, CatalogueTest, proc_state  # noqa: E402
from fixture import dos, in_load  # noqa: E402
from pty_terminal import NEVER, PtyTerminal, status_text  # noqa: E402

ENTER, F10 = b"\r", b"\x1b[21~"
# Long enough for any key sequence's bytes to have come together, short of the half second
# after which a started sequence is dropped: a key typed this long after another is its own.
KEY_GAP = 0.15
# The end on a terminal that owes nothing waits for no answer; the rest is room for a loaded
# machine.
QUICK_END = 0.5
# The bells one key rings at most, in an update of its own.
KEY_BELLS = 16
# A section whose every line rings more bells than a key may: each Down shows a line of it.
BELL_OFFICE = dos("=1=", *(b"Line %02d " % n + b"\x07" * 20 for n in range(1, 61)), "=")


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class Edges(CatalogueTest):

    def start(self, **options):
        program = PtyTerminal([BINARY], self.fixture, job_control=True, keep_slave=True,
                              **options)
        self.addCleanup(program.close)
        return program

    def wait_for(self, program, words, what):
        deadline = time.monotonic() + 5
        while not program.screen.contains(words):
            self.assertIsNone(program.status, "%s: the program %s" % (what, program.state_text()))
            self.assertLess(time.monotonic(), deadline, "%s\n%s" % (what, program.screen.dump()))
            program.take_for(0.01)

    def test_alt_with_a_string_introducer_is_esc_then_the_key(self):
        # In Office's menu, Alt+key: Esc back to the top menu and a key that does nothing
        # there; then Down and Enter open Tools. Were the Alt+key a string's start, Down's
        # ESC would end it and Down and Enter would open Invoices instead.
        for key in b"PX]_^":
            with self.subTest(alt=chr(key)):
                program = self.start()
                self.wait_for(program, "Office", "the top menu")
                program.send(ENTER)
                self.wait_for(program, "Invoices", "Office's menu")
                program.send(b"\x1b" + bytes([key]))
                program.take_for(KEY_GAP)
                program.send(program.down_key())
                program.take_for(KEY_GAP)
                program.send(ENTER)
                self.wait_for(program, "Editors", "Tools' menu")
                program.send(F10)
                self.assertEqual(os.waitstatus_to_exitcode(program.wait_end()), 0)

    def test_ctrl_z_and_ctrl_backslash_are_keys_while_the_first_catalogue_loads(self):
        os.remove(os.path.join(self.fixture, "katalog.txt"))
        fifo = os.path.join(self.fixture, "katalog.txt")
        os.mkfifo(fifo)
        program = self.start()
        deadline = time.monotonic() + 5
        while not in_load(program.pid, fifo):
            self.assertLess(time.monotonic(), deadline, "the load never began")
            program.take_for(0.005)
        for key, name in ((b"\x1a", "Ctrl-Z"), (b"\x1c", "Ctrl-\\")):
            program.write(key)
            program.take_for(0.3)
            # Stopped, or killed by SIGQUIT, it is no longer waiting for the catalogue.
            self.assertIn(proc_state(program.pid), ("S", "R"), "%s in the load" % name)
            self.assertTrue(in_load(program.pid, fifo), "%s in the load" % name)
        fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        try:
            os.write(fd, CATALOGUE)
        finally:
            os.close(fd)
        self.wait_for(program, "Office", "the top menu")
        program.send(F10)
        status = program.wait_end()
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, status_text(status))


    def test_f10_on_a_terminal_that_never_answered_ends_at_once(self):
        program = self.start(answer_delay=NEVER)
        program.read_until(b"\x1b[5n", "the first paint")
        program.take_for(0.05)
        sent = time.monotonic()
        program.write(F10)
        status = program.wait_end()
        took = time.monotonic() - sent
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, status_text(status))
        self.assertLess(took, QUICK_END, "%.2f s to the end" % took)

    def test_keys_merged_into_one_picture_ring_each_their_bells(self):
        self.write("office.txt", BELL_OFFICE)
        for burst in (False, True):
            with self.subTest(keys="in one write" if burst else "one by one"):
                program = self.start()
                self.wait_for(program, "Office", "the top menu")
                program.send(ENTER)
                self.wait_for(program, "Invoices", "Office's menu")
                program.send(ENTER)
                self.wait_for(program, "Line 01", "the section")
                program.take_for(KEY_GAP)
                before = len(program.output)
                downs = program.down_key() * 3
                if burst:  # read in one go: one picture for the three
                    program.send(downs)
                else:
                    for k in range(0, len(downs), len(downs) // 3):
                        program.send(downs[k:k + len(downs) // 3])
                        program.take_for(KEY_GAP)
                self.wait_for(program, "Line 04", "the section scrolled")
                program.take_for(0.3)
                self.assertEqual(program.output[before:].count(b"\x07"), 3 * KEY_BELLS)
                program.send(F10)
                self.assertEqual(os.waitstatus_to_exitcode(program.wait_end()), 0)


if __name__ == "__main__":
    unittest.main()
