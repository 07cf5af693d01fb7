"""tests/e2e/test_slow_link.py: catbrowse on a 2400-baud terminal line keeps up with a held
key. 40 Downs at 30 a second in the viewer, and the screen has stopped changing, on the right
picture, within the time about 4,000 bytes take on the line after the last of them.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_slow_link.py

tmux reads whatever the program writes at once, so the program runs on a pty whose output is
taken at the line's speed and whose status requests are answered the moment they are taken, as
a terminal does: bench/pty_session.py's, with the catalogue, the session and the picture check
of bench/slow_link_bench.py, whose 2400-baud row this is.
"""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
from fixture import BINARY  # noqa: E402
from slow_link_bench import (KEY_F10, child_env, hold_down, open_viewer, quit_fast,  # noqa: E402
                             viewer_faults, write_fixture)

BAUD = 2400
DOWNS = 40
# About 4,000 bytes at 2400 baud (16.7 s): one picture and a bit may still be on its way.
DRAWING_BOUND = 17.0
QUIET = 0.5  # the line dry and no byte for this long: drawing is over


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


if __name__ == "__main__":
    unittest.main()
