"""tests/e2e/test_terminal.py: the terminal layer on a real terminal (tmux, 80x25), through
keyshow, a window that shows every key ReadKey gives.

    CATBROWSE_KEYSHOW=build/tests/keyshow python3 tests/e2e/test_terminal.py

What a unit test cannot see is checked here: what the terminal shows (glyphs and colours,
cell by cell), what its key sequences become, and that every way out hands the terminal back
with its modes as they were.
"""

import os
import re
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import HEIGHT, KEYSHOW, WIDTH, pc_colour  # noqa: E402
from tmux_terminal import TerminalTimeout, TmuxTerminal  # noqa: E402

# keyshow's window, its rows, and the colours it is drawn in (PC numbers).
LEFT, TOP, RIGHT, BOTTOM = 10, 5, 70, 15
TEXT_COLUMN = 12
LAST_KEY_ROW = 13
HOSTILE_ROW = 14
YELLOW, BLUE, GREEN, DARK_GREY, BLACK = 14, 1, 2, 8, 0

ERROR_LINE = "Runtime error 162 at 0000:0000."

BACKDROP, SHADOW, FRAME, INSIDE = "backdrop", "shadow", "frame", "inside"


def region(x, y):
    """What keyshow's first screen has at (x, y)."""
    if LEFT <= x <= RIGHT and TOP <= y <= BOTTOM:
        return FRAME if x in (LEFT, RIGHT) or y in (TOP, BOTTOM) else INSIDE
    in_bottom_shadow = y == BOTTOM + 1 and LEFT + 2 <= x <= RIGHT + 2
    in_side_shadow = RIGHT + 1 <= x <= RIGHT + 2 and TOP + 1 <= y <= BOTTOM + 1
    return SHADOW if in_bottom_shadow or in_side_shadow else BACKDROP


def frame_char(x, y):
    corners = {(LEFT, TOP): "╔", (RIGHT, TOP): "╗", (LEFT, BOTTOM): "╚", (RIGHT, BOTTOM): "╝"}
    if (x, y) in corners:
        return corners[(x, y)]
    return "═" if y in (TOP, BOTTOM) else "║"


def first_screen_mismatches(cells, heading=True):
    """Every cell of keyshow's first screen that is not as drawn, as readable lines."""
    wrong = []
    for y in range(1, HEIGHT + 1):
        for x in range(1, WIDTH + 1):
            cell = cells[y - 1][x - 1]
            kind = region(x, y)
            if kind == BACKDROP:
                want = ("░", pc_colour(GREEN), pc_colour(BLACK))
            elif kind == SHADOW:
                want = ("░", pc_colour(DARK_GREY), pc_colour(BLACK))
            elif kind == FRAME:
                want = (frame_char(x, y), pc_colour(YELLOW), pc_colour(BLUE))
            else:
                # The inside is blank but for the heading; only its colours are fixed here, and
                # a blank shows no foreground.
                fg = None if cell.char == " " else pc_colour(YELLOW)
                want = (cell.char, fg, pc_colour(BLUE))
            got = (cell.char, cell.fg, cell.bg)
            if got != want:
                wrong.append("(%d, %d) %s: want %r, got %r" % (x, y, kind, want, got))
    return wrong


def key_row(cells_or_lines, y):
    line = cells_or_lines[y - 1]
    return line[TEXT_COLUMN - 1:RIGHT - 1].rstrip()


@unittest.skipUnless(KEYSHOW, "CATBROWSE_KEYSHOW is not set: give it the path of the built "
                              "keyshow binary (tests/e2e/keyshow.cpp)")
class KeyshowTest(unittest.TestCase):
    def setUp(self):
        if not os.access(KEYSHOW, os.X_OK):
            self.fail("CATBROWSE_KEYSHOW=%s is not an executable file" % KEYSHOW)
        self.term = TmuxTerminal()
        self.addCleanup(self.term.close)
        self.count = 0  # keyshow's key counter

    def fail_with_screen(self, message):
        self.fail("%s\n%s" % (message, self.term.framed_screen()))

    def start_keyshow(self):
        self.term.run(KEYSHOW)
        self.wait_first_screen()

    def wait_first_screen(self):
        """Until the whole first screen stands; it may reach tmux in more than one read."""
        last = []

        def painted():
            last[:] = first_screen_mismatches(self.term.capture_cells())
            return not last and "keyshow" in self.term.row_text(TOP + 1)

        try:
            self.term.wait_until(painted, what="keyshow's first screen")
        except TerminalTimeout as timeout:
            self.fail("%d cells wrong, the first: \n  %s\n%s"
                      % (len(last), "\n  ".join(last[:12]), timeout))

    def expect_keys(self, codes, what=""):
        """Until the newest key rows show codes (as "00 48"), numbered on from the last."""
        want = ["#%d key %s" % (self.count + i + 1, c) for i, c in enumerate(codes)]
        rows = range(LAST_KEY_ROW - len(want) + 1, LAST_KEY_ROW + 1)
        got = []

        def shown():
            lines = self.term.capture_lines()
            got[:] = [key_row(lines, y) for y in rows]
            return got == want

        try:
            self.term.wait_until(shown, what=what or repr(want))
        except TerminalTimeout:
            # Pick the counter up from the screen, so the next case is judged on its own.
            match = re.match(r"#(\d+) ", got[-1] if got else "")
            self.count = int(match.group(1)) if match else self.count
            self.fail_with_screen("%s: want rows %r, got %r" % (what, want, got))
        self.count += len(codes)

    # The first screen and the cursor ---------------------------------------------------

    def test_first_screen_is_backdrop_window_and_shadow_with_the_cursor_hidden(self):
        self.start_keyshow()
        self.assertEqual(self.term.row_text(TOP + 1, TEXT_COLUMN, TEXT_COLUMN + 6), "keyshow")
        x, y, visible = self.term.cursor()
        self.assertFalse(visible, "cursor shown at (%d, %d)" % (x, y))
        self.assertFalse(self.term.alternate_on())

    def test_cursor_shows_where_the_console_cursor_stands(self):
        self.start_keyshow()
        self.term.send_keys("C")
        self.expect_keys(["43"])
        self.term.wait_until(lambda: self.term.cursor() == (12, 7, True),
                             what="the cursor shown at (12, 7)")

    # Keys ------------------------------------------------------------------------------

    def test_keys_arrive_as_pc_codes(self):
        # (what is sent, how: names or hex bytes in one write, the codes keyshow shows)
        cases = [
            ("Up", "keys", ["00 48"]), ("Down", "keys", ["00 50"]),
            ("Left", "keys", ["00 4B"]), ("Right", "keys", ["00 4D"]),
            ("Home", "keys", ["00 47"]), ("End", "keys", ["00 4F"]),
            ("PPage", "keys", ["00 49"]), ("NPage", "keys", ["00 51"]),
            ("IC", "keys", ["00 52"]), ("DC", "keys", ["00 53"]),
            ("F1", "keys", ["00 3B"]), ("F2", "keys", ["00 3C"]), ("F3", "keys", ["00 3D"]),
            ("F4", "keys", ["00 3E"]), ("F5", "keys", ["00 3F"]), ("F6", "keys", ["00 40"]),
            ("F7", "keys", ["00 41"]), ("F8", "keys", ["00 42"]), ("F9", "keys", ["00 43"]),
            ("F11", "keys", ["00 85"]), ("F12", "keys", ["00 86"]),
            ("S-F10", "keys", ["00 5D"]), ("C-Up", "keys", ["00 8D"]),
            ("Enter", "keys", ["0D"]),
            # Raw sequences: SS3 Up; xterm's Ctrl+Up; an unknown CSI swallowed to its final
            # byte, so the letter after it is the very next key.
            ("1b 4f 41", "hex", ["00 48"]),
            ("1b 5b 31 3b 35 41", "hex", ["00 8D"]),
            ("1b 5b 39 39 7e 78", "hex", ["78"]),
            # Flow control, literal next, suspend and quit are keys in raw mode: if the line
            # discipline took them, the key would not show and output could stop.
            ("C-s", "keys", ["13"]), ("C-q", "keys", ["11"]), ("C-v", "keys", ["16"]),
            ("C-z", "keys", ["1A"]), ("C-\\", "keys", ["1C"]), ("C-c", "keys", ["03"]),
            # An ESC that a CSI follows in the same read is Escape, then the key.
            ("1b 1b 5b 42", "hex", ["1B", "00 50"]),
        ]
        self.start_keyshow()
        for sent, how, codes in cases:
            with self.subTest(sent=sent):
                if how == "keys":
                    self.term.send_keys(sent)
                else:
                    self.term.send_hex(sent)
                self.expect_keys(codes, "%s %s" % (how, sent))
        self.assertFalse(self.term.pane_dead())

    def test_lone_escape_is_the_escape_key_after_a_silence(self):
        self.start_keyshow()
        # Nothing follows it: it must arrive by the silence alone (how fast is measured in
        # bench/, not here).
        self.term.send_keys("Escape")
        self.expect_keys(["1B"], "a lone Escape")
        self.term.send_keys("Escape")
        self.expect_keys(["1B"], "a second lone Escape")

    # The ways out ----------------------------------------------------------------------

    def test_quit_leaves_a_blank_screen_and_exit_code_0(self):
        self.start_keyshow()
        self.term.send_keys("F10")
        self.term.wait_for_exit()
        self.assertEqual(self.term.pane_dead_status(), 0)
        cells = self.term.capture_cells()
        wrong = ["(%d, %d): %r" % (x, y, cells[y - 1][x - 1])
                 for y in range(1, HEIGHT + 1) for x in range(1, WIDTH + 1)
                 if cells[y - 1][x - 1].char != " "
                 or (cells[y - 1][x - 1].fg, cells[y - 1][x - 1].bg) != (None, None)]
        if wrong:
            self.fail_with_screen("%d cells not blank, the first: %s" % (len(wrong), wrong[:8]))
        self.assertEqual(self.term.cursor()[:2], (1, 1))

    def test_every_way_out_gives_the_terminal_back(self):
        def by_key(name):
            return lambda run: self.term.send_keys(name)

        def by_signal(number):
            return lambda run: os.kill(run.pid(), number)

        # (way out, how, exit status as the shell's $? gives it)
        cases = [
            ("F10", by_key("F10"), 0),
            ("error stop", by_key("E"), 162),
            ("SIGTERM", by_signal(signal.SIGTERM), 128 + signal.SIGTERM),
            ("SIGHUP", by_signal(signal.SIGHUP), 255),
            ("SIGINT", by_signal(signal.SIGINT), 255),
        ]
        for what, leave, status in cases:
            with self.subTest(way_out=what):
                self.term.start_shell()  # a fresh shell on a fresh screen
                run = self.term.shell_run([KEYSHOW])
                self.wait_first_screen()
                self.count = 0
                self.term.send_keys("Up")
                self.expect_keys(["00 48"], what)  # raw mode is on: the key got through
                leave(run)
                got_status, before, after = run.wait_done()
                self.assertEqual(got_status, status)
                self.assertEqual(after, before, "stty -g differs after " + what)
                self.assertTrue(self.term.wrap_on(), "autowrap left off")
                self.term.wait_until(lambda: self.term.cursor()[2], what="the cursor shown")
                if what == "error stop":
                    # Rows joined end to end: a line written from mid-row wraps onto the next.
                    if ERROR_LINE not in "".join(self.term.capture_lines()):
                        self.fail_with_screen("%r is not on the terminal whole" % ERROR_LINE)
                # The shell's prompt stands just before the cursor, in the terminal's own
                # colours: wherever the program left the cursor, its colours are gone.
                def prompt():
                    x, y, _ = self.term.cursor()
                    cells = self.term.capture_cells()[y - 1][max(x - 3, 0):x - 1]
                    return [(c.char, c.fg, c.bg, c.attrs) for c in cells]

                want = [("$", None, None, frozenset()), (" ", None, None, frozenset())]
                try:
                    self.term.wait_until(lambda: prompt() == want, what="the shell's prompt")
                except TerminalTimeout as timeout:
                    self.fail("want the prompt %r before the cursor, got %r\n%s"
                              % (want, prompt(), timeout))

    # Bytes a terminal would obey -------------------------------------------------------

    def test_hostile_bytes_show_as_glyphs_and_steer_nothing(self):
        self.start_keyshow()
        title = self.term.pane_title()
        self.term.send_keys("H")
        self.expect_keys(["48"])
        # ESC [2J, ESC ]0;pwned BEL, CSI (9Bh) 31m, ESC [?1049h as code page 437 pictures.
        want = "←[2J←]0;pwned•¢31m←[?1049h"
        self.assertEqual(self.term.row_text(HOSTILE_ROW, TEXT_COLUMN, TEXT_COLUMN + len(want) - 1),
                         want)
        self.term.send_keys("x")
        self.expect_keys(["78"])  # also gives tmux time to act on anything it was sent
        self.assertEqual(self.term.pane_title(), title)
        self.assertFalse(self.term.alternate_on(), "switched to the alternate screen")
        self.assertFalse(self.term.bell_flag(), "the 07h glyph rang the bell")
        cells = self.term.capture_cells()
        wrong = [w for w in first_screen_mismatches(cells) if "inside" not in w]
        if wrong:
            self.fail_with_screen("screen changed: %s" % wrong[:8])
        self.assertEqual([(c.fg, c.bg) for c in cells[HOSTILE_ROW - 1][11:11 + len(want)]],
                         [(pc_colour(YELLOW), pc_colour(BLUE))] * len(want))

    # The bell --------------------------------------------------------------------------

    def test_bell_reaches_the_terminal(self):
        self.start_keyshow()
        self.term.send_keys("a")
        self.expect_keys(["61"])
        self.assertFalse(self.term.bell_flag(), "a bell before any was rung")
        self.term.send_keys("B")
        self.expect_keys(["42"])
        self.term.wait_until(self.term.bell_flag, what="tmux's bell flag")

    # Redirected standard output --------------------------------------------------------

    def test_redirected_output_gets_only_the_error_line(self):
        cases = [("F10", 0, b""), ("E", 162, (ERROR_LINE + "\r\n").encode())]
        for key, status, log in cases:
            with self.subTest(key=key):
                self.term.start_shell()
                run = self.term.shell_run([KEYSHOW], stdout="log")
                self.wait_first_screen()  # the screen goes to the terminal all the same
                self.term.send_keys(key)
                got_status, before, after = run.wait_done()
                self.assertEqual(got_status, status)
                self.assertEqual(after, before)
                with open(run.path("log"), "rb") as f:
                    self.assertEqual(f.read(), log)
                self.assertNotIn("Runtime error", self.term.capture_text())


    # The error stop's line ---------------------------------------------------------------

    def test_error_line_keeps_the_colours_of_the_cells_it_covers(self):
        # The console cursor stands after the last key row, on the window's right border:
        # the line covers the border, the shadow and the backdrop, then wraps onto the next
        # row's backdrop and the window's left border and inside.
        start_x, start_y = RIGHT, LAST_KEY_ROW
        want_colours = {BACKDROP: (GREEN, BLACK), SHADOW: (DARK_GREY, BLACK),
                        FRAME: (YELLOW, BLUE), INSIDE: (YELLOW, BLUE)}
        self.term.start_shell()
        run = self.term.shell_run([KEYSHOW])
        self.wait_first_screen()
        self.term.send_keys("E")
        status, before, after = run.wait_done()
        self.assertEqual(status, 162)
        self.assertEqual(after, before)
        cells = self.term.capture_cells()
        wrong = []
        for k, char in enumerate(ERROR_LINE):
            index = (start_y - 1) * WIDTH + start_x - 1 + k
            x, y = index % WIDTH + 1, index // WIDTH + 1
            kind = region(x, y)
            fg, bg = want_colours[kind]
            # A blank shows no foreground.
            want = (char, None if char == " " else pc_colour(fg), pc_colour(bg))
            cell = cells[y - 1][x - 1]
            got = (cell.char, cell.fg, cell.bg)
            if got != want:
                wrong.append("(%d, %d) %s: want %r, got %r" % (x, y, kind, want, got))
        if wrong:
            self.fail_with_screen("%d cells of the line wrong, the first:\n  %s"
                                  % (len(wrong), "\n  ".join(wrong[:8])))
        # The CR LF came after the colours went back: the shell's prompt on the next row.
        x, y, _ = self.term.cursor()
        self.assertEqual(y, start_y + 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
