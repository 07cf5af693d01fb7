"""tests/e2e/test_slow_link.py: catbrowse on a 2400-baud terminal line keeps up with a held
key. 40 Downs at 30 a second in the viewer, and the screen has stopped changing, on the right
picture, within the time about 4,000 bytes take on the line after the last of them.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_slow_link.py

tmux reads whatever the program writes at once, so the program runs on a pty whose output is
taken at the line's speed and whose status requests are answered the moment they are taken, as
a terminal does: bench/pty_session.py's, with the catalogue, the session and the picture check
of bench/slow_link_bench.py, whose 2400-baud row this is.

And F10 while a status request is still unanswered, on a fast line whose answers come 300 ms
late: once catbrowse has exited, nothing waits on the pty's input side, where the shell would
read the answer as typed text. The harness holds the slave open as the shell does, and the
master too, as the pty would otherwise hang up and flush what waits.
"""

import fcntl
import os
import shutil
import struct
import sys
import tempfile
import termios
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
from fixture import BINARY  # noqa: E402
from pty_session import Session  # noqa: E402
from slow_link_bench import (KEY_ENTER, KEY_F10, child_env, hold_down, open_viewer,  # noqa: E402
                             quit_fast, viewer_faults, write_fixture)

BAUD = 2400
DOWNS = 40
# About 4,000 bytes at 2400 baud (16.7 s): one picture and a bit may still be on its way.
DRAWING_BOUND = 17.0
QUIET = 0.5  # the line dry and no byte for this long: drawing is over

ANSWER_DELAY = 0.300  # a far terminal: it answers a status request this long after taking it
F10_AFTER_DOWN = 0.050  # the Down's update and its request out, the answer not yet back
EXIT_BOUND = 1.5  # from F10 to the exit: the owed answer waited for a second at most


@unittest.skipUnless(BINARY, "CATBROWSE_BINARY is not set")
class SlowLink(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="catbrowse-e2e-slow-")
        self.lines = write_fixture(self.directory)

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def test_held_down_is_drawn_a_picture_after_the_last_key(self):
        session, fault = open_viewer(BINARY, self.directory, child_env(self.directory),
                                     self.lines)
        try:
            self.assertIsNone(fault)
            run = hold_down(session, BAUD, DOWNS, QUIET)
            faults = viewer_faults(session.screen, self.lines, DOWNS)
        finally:
            code = quit_fast(session, KEY_F10)  # by its pid if F10 does not end it
            session.close()
        self.assertTrue(run.drained, "still drawing when the session was cut off")
        self.assertEqual(faults, [], "\n" + session.screen.dump())
        self.assertEqual(code, 0, "F10 did not end it with 0")
        drawing = run.drawing_after_last_key()
        self.assertLessEqual(drawing, DRAWING_BOUND,
                             "still drawing %.1f s after the last key, %d bytes after the first"
                             % (drawing, len(run.data)))

    def test_f10_reads_the_owed_answer_so_the_shell_does_not(self):
        session = Session([BINARY], self.directory, child_env(self.directory), ANSWER_DELAY)
        shell = os.open(session.tty_name, os.O_RDWR | os.O_NOCTTY)
        master = os.dup(session.master)
        try:
            session.burst(session.start)
            session.send(KEY_ENTER)
            session.send(KEY_ENTER)  # the viewer, its update asking again
            self.assertEqual(viewer_faults(session.screen, self.lines, 0), [],
                             "\n" + session.screen.dump())
            while session.term.answers_owed():  # the viewer's answer back: none owed
                session.take_for(0.01)
            os.write(session.master, session.down_key())
            taken = session.take_for(F10_AFTER_DOWN)
            self.assertIn(b"\x1b[5n", taken, "the Down's update asked nothing")
            os.write(session.master, KEY_F10)
            pressed = time.monotonic()
            exited = session.finish()
            took = time.monotonic() - pressed
            # As the shell's line editor does, read by byte: a line not yet ended counts too.
            modes = termios.tcgetattr(shell)
            modes[3] &= ~termios.ICANON
            termios.tcsetattr(shell, termios.TCSANOW, modes)
            left = struct.unpack("i", fcntl.ioctl(shell, termios.FIONREAD, b"\0" * 4))[0]
        finally:
            session.close()
            os.close(master)
            os.close(shell)
        self.assertTrue(exited, "F10 did not end it")
        self.assertEqual(os.waitstatus_to_exitcode(session.status), 0, "F10 did not end it with 0")
        self.assertEqual(left, 0, "bytes left for the shell to read")
        self.assertLessEqual(took, EXIT_BOUND, "%.2f s from F10 to the exit" % took)


if __name__ == "__main__":
    unittest.main()
