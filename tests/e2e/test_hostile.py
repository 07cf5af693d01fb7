"""tests/e2e/test_hostile.py: catbrowse in a real terminal (tmux, 80x25) on files made to hurt
it: terminal control sequences in items and topic text, the console's own controls (07h, 08h,
0Ah), NUL bytes, lines of 100 MB and files of 2 GB without a line end.

    CATBROWSE_BINARY=$PWD/build/app/catbrowse python3 tests/e2e/test_hostile.py

What the terminal shows is compared cell by cell with the model of the console in
screen_model.py: the backdrop, the frame, the shadow, and text written by the console's rules,
where every byte but 07h, 08h, 0Ah and 0Dh is a code page 437 glyph.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, SANITIZED, dos, proc_status  # noqa: E402
from screen_model import Menu, Viewer  # noqa: E402
from tmux_terminal import TerminalTimeout, TmuxTerminal  # noqa: E402

PEAK_MEMORY_KB = 8 * 1024  # VmHWM bound: the program reads through fixed blocks
GB = 1 << 30
MB = 1 << 20
BLOCK = 128 * 1024  # the reader's block: key-like text is put across its edges


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class Hostile(unittest.TestCase):
    def setUp(self):
        self.fixture = tempfile.mkdtemp(prefix="catbrowse-fixture-")
        self.addCleanup(shutil.rmtree, self.fixture, ignore_errors=True)
        self.term = TmuxTerminal()
        self.addCleanup(self.term.close)
        # tmux takes an OSC 52 into a paste buffer only when told to: let it, so a leak shows.
        self.term.tmux("set-option", "-s", "set-clipboard", "on")

    def write(self, name, data):
        with open(os.path.join(self.fixture, name), "wb") as f:
            f.write(data)

    def expect_picture(self, screen, what):
        """Until the terminal shows exactly what the model screen (a Console, a Menu or a
        Viewer) holds."""
        try:
            self.term.wait_for_picture(screen.picture(), what)
        except TerminalTimeout as timeout:
            self.fail(str(timeout))

    def start(self):
        self.term.run(BINARY, cwd=self.fixture)
        return self.term.pane_pid()

    def exit_code(self, pid):
        """The exit code of the pane's program pid, once it has ended. tmux 3.3a at times never
        reaps the pane's process, under load: then the zombie's /proc entry tells."""
        def known():
            status = self.term.display("#{pane_dead}:#{pane_dead_status}")
            if status.startswith("1:") and status[2:]:
                return [int(status[2:])]
            try:
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except FileNotFoundError:
                return None
            if fields[0] != "Z":
                return None
            return [os.waitstatus_to_exitcode(int(fields[49]))]

        return self.term.wait_until(known, what="the program to end")[0]

    def assert_terminal_untouched(self, title):
        self.assertEqual(self.term.pane_title(), title, "the title changed")
        self.assertFalse(self.term.alternate_on(), "switched to the alternate screen")
        self.assertFalse(self.term.wrap_on(), "autowrap turned on while the program runs")
        self.assertFalse(self.term.cursor()[2], "the cursor shown")
        self.assertEqual(self.term.tmux("list-buffers"), "", "something reached the clipboard")
        self.assertFalse(self.term.pane_dead(), "the program ended")

    # Control sequences -------------------------------------------------------------------

    def test_escape_sequences_in_files_show_as_glyphs_and_steer_nothing(self):
        hostile = [
            b"Clear \x1b[2J\x1b[H screen",
            b"Title \x1b]0;pwned\x07 by BEL",
            b"Title \x1b]2;pwned\x1b\\ by ST",
            b"Clipboard \x1b]52;c;cHduZWQ=\x07 end",
            b"Alternate \x1b[?1049h screen",
            b"Reset \x1bc now",
            b"8-bit CSI \x9b31m \x9b?1049h",
            b"8-bit OSC \x9d0;pwned\x9c and DCS \x90q\x9c",
            b"DCS \x1bPtmux;\x1b\x1b]0;pwned\x07\x1b\\ end",
            b"Modes \x1b[?7h\x1b[?25h\x1b[4h\x1b[?1h on",
            b"Colours \x1b[41;97;5m red",
            b"Scroll \x1b[5;10r\x1bD\x1bM\x1b[S region",
        ]
        leaves = [line + b"#hostil" for line in hostile]
        self.write("katalog.txt", dos(*hostile, "=010000", *leaves, "="))
        self.write("hostil.txt", dos("=1=", *hostile, "="))
        title = self.term.pane_title()
        pid = self.start()

        self.expect_picture(Menu(hostile).console, "the top menu")
        # The BEL that ends an OSC string is a bell like any other, and shows nothing.
        self.term.wait_until(self.term.bell_flag, what="the bells of the BEL bytes")
        self.assert_terminal_untouched(title)

        self.term.send_keys("Enter")
        self.expect_picture(Menu(leaves).console, "the second-level menu")
        self.assert_terminal_untouched(title)

        self.term.send_keys("Enter")
        self.expect_picture(Viewer(hostile).console, "the topic")
        self.assert_terminal_untouched(title)
        # The glyphs as a person reads them, for a failure that the model shares.
        self.assertEqual(self.term.row_text(2, 2, 40).rstrip(), "  Clear ←[2J←[H screen")
        self.assertEqual(self.term.row_text(8, 2, 40).rstrip(), "  8-bit CSI ¢31m ¢?1049h")

        self.term.send_keys("F10")
        self.assertEqual(self.exit_code(pid), 0)
        self.assertEqual(self.term.pane_title(), title)
        self.assertEqual(self.term.tmux("list-buffers"), "")
        self.assertTrue(self.term.wrap_on(), "autowrap left off")

        # The checks can see what they look for: the same bytes sent raw do steer tmux.
        raw = b"\x1b]0;pwned\x07\x1b]52;c;cHduZWQ=\x07\x1b[?1049h"
        self.term.run(sys.executable, args=(
            "-c", "import os, sys, time; os.write(1, bytes.fromhex(sys.argv[1])); time.sleep(60)",
            raw.hex()))
        self.term.wait_until(lambda: self.term.pane_title() == "pwned" and self.term.alternate_on()
                             and self.term.tmux("list-buffers") != "",
                             what="tmux to act on the raw sequences")

    def test_bell_backspace_and_line_feed_act_only_as_the_console_defines(self):
        menu_lines = [
            b"Backspace" + b"\x08" * 15 + b"XX#ctl",  # back past column 1: stops there
            b"Line feed\x0a\x0aunder#ctl",  # down onto rows no item covers
            b"Bell#ctl",
            b"Line feeds to the bottom" + b"\x0a" * 30 + b"!#ctl",
        ]
        scrolled = [b"line %02d" % n for n in range(1, 26)]
        scrolled[3] = b"a\x08b\x08\x08\x08\x08\x08cd"  # back to column 1, over the frame
        scrolled[8] = b"over\x0anext\x0a\x0aand on"  # the next lines paint over it, but...
        scrolled[20] = b"last row\x0aonto the frame\x0a\x0a\x0a\x0a\x0aand the shadow"  # not here
        scrolled[21] = b"\x08" * 3 + b"|" + b"\x0a" * 2 + b"_"
        scrolled[24] = b"end" + b"\x08" * 40 + b"\x0a"
        short = [b"one", b"two\x0abelow the window\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a at the bottom"]
        bells = [b"ring\x07ring\x07", b"\x07" * 20 + b"twenty"]
        self.write("katalog.txt", dos("Controls", "=010000", *menu_lines, "="))
        self.write("ctl.txt", dos("=1=", *scrolled, "=2=", *short, "=3=", *bells,
                                  "=4=", *short, "="))
        pid = self.start()

        top = Menu([b"Controls"])
        self.expect_picture(top.console, "the top menu")
        self.term.send_keys("Enter")
        menu = Menu(menu_lines)
        self.expect_picture(menu.console, "the menu of controls")
        for _ in range(3):
            self.term.send_keys("Down")
            menu.down()
            self.expect_picture(menu.console, "the bar on item %d" % menu.selected)
        self.assertFalse(self.term.bell_flag(), "a bell before any 07h")

        self.term.send_keys("Escape")
        self.expect_picture(top.console, "the top menu again")
        self.term.send_keys("Enter")
        self.expect_picture(Menu(menu_lines).console, "the menu of controls again")
        self.term.send_keys("Enter")
        viewer = Viewer(scrolled)
        self.expect_picture(viewer.console, "the scrolling section")
        for key, step in [("Down", viewer.down)] * 5 + [("Up", viewer.up)] * 5:
            self.term.send_keys(key)
            step()
            self.expect_picture(viewer.console, "the section from line %d after %s"
                                % (viewer.top, key))
        self.assertFalse(self.term.bell_flag(), "a bell before any 07h")

        for item in (2, 4):  # the short section, under the item with a line feed, and the last
            self.term.send_keys("Escape")
            self.expect_picture(Menu(menu_lines).console, "the menu of controls")
            self.term.send_keys(*["Down"] * (item - 1), "Enter")
            self.expect_picture(Viewer(short).console, "the short section from item %d" % item)
        self.assertFalse(self.term.bell_flag(), "a bell before any 07h")

        self.term.send_keys("Escape")
        self.expect_picture(Menu(menu_lines).console, "the menu of controls")
        self.term.send_keys("Down", "Down", "Enter")
        self.expect_picture(Viewer(bells).console, "the bells, which show nothing")
        self.term.wait_until(self.term.bell_flag, what="the bell")
        self.term.send_keys("F10")
        self.assertEqual(self.exit_code(pid), 0)

    # NUL bytes, long lines, big files ----------------------------------------------------

    def test_nul_bytes_are_blanks_in_text_and_end_no_file_name(self):
        self.write("katalog.txt", dos(b"A\0B\0\0C", "Tools", "Trick", "=010000",
                                      b"Nul\0items#nul", "=030000", b"Trick#ab\0cd", "="))
        section = [b"\0leading", b"in\0the\0\0middle", b"\0" * 70 + b"x"]
        self.write("nul.txt", dos("=1=", *section, "="))
        # What a name cut at its NUL would open instead, and the name without the NUL.
        self.write("ab", dos("=1=", "The wrong file", "="))
        self.write("abcd.txt", dos("=1=", "The wrong file", "="))
        # In a shell, which reaps the program and gives its status: after an error stop tmux
        # 3.3a at times leaves the pane's process a zombie and never learns its status.
        self.term.start_shell(cwd=self.fixture)
        run = self.term.shell_run(["env", "-C", self.fixture, BINARY])
        top = Menu([b"A\0B\0\0C", b"Tools", b"Trick"])
        self.expect_picture(top.console, "the top menu")
        self.assertEqual(self.term.row_text(3, 11, 16), "A B  C")
        self.term.send_keys("Enter")
        self.expect_picture(Menu([b"Nul\0items#nul"]).console, "the menu with a NUL")
        self.term.send_keys("Enter")
        self.expect_picture(Viewer(section).console, "the topic with NUL bytes")
        self.term.send_keys("Escape")
        self.expect_picture(Menu([b"Nul\0items#nul"]).console, "the menu with a NUL again")
        self.term.send_keys("Escape")
        self.expect_picture(top.console, "the top menu again")
        self.term.send_keys("Down", "Down", "Enter")
        self.expect_picture(Menu([b"Trick#ab\0cd"]).console, "the list under Trick")
        self.term.send_keys("Enter")  # "ab\0cd.txt": no such file
        status, before, after = run.wait_done()
        self.assertEqual(status, 2)
        self.assertEqual(after, before, "stty -g differs")
        line = "Runtime error 002 at 0001:0002."
        if line not in "".join(self.term.capture_lines()):
            self.fail("%r is not on the terminal\n%s" % (line, self.term.framed_screen()))

    def expect_small(self, pid, what):
        if SANITIZED:
            return  # a sanitizer's shadow memory and quarantine would be measured
        peak = proc_status(pid, "VmHWM")
        self.assertLess(peak, PEAK_MEMORY_KB, "peak resident memory (kB) after " + what)

    def test_long_lines_and_huge_files_are_read_in_bounded_memory(self):
        free = shutil.disk_usage(self.fixture).free
        for case in ("2 GB of NUL bytes, sparse", "2 GB of 'a'", "lines of 100 MB"):
            with self.subTest(case=case):
                if case.startswith("2 GB") and free < 6 * GB:
                    self.skipTest("%.1f GB free, 6 wanted" % (free / GB))
                try:
                    if case.startswith("2 GB"):
                        self.check_one_line_of_2_gb(sparse="NUL" in case)
                    else:
                        self.check_lines_of_100_mb()
                finally:
                    for name in ("katalog.txt", "big.txt"):
                        if os.path.exists(os.path.join(self.fixture, name)):
                            os.remove(os.path.join(self.fixture, name))

    def check_one_line_of_2_gb(self, sparse):
        path = os.path.join(self.fixture, "katalog.txt")
        with open(path, "wb") as f:
            if sparse:
                f.truncate(2 * GB)
            else:
                block = b"a" * (64 * MB)
                for _ in range(2 * GB // len(block)):
                    f.write(block)
        pid = self.start()
        # One line and no line end: it is the file's last line, which is never an item.
        self.expect_picture(Menu([]).console, "an empty top menu")
        self.expect_small(pid, "a line of 2 GB")
        self.term.send_keys("Escape")
        self.assertEqual(self.exit_code(pid), 0)

    def check_lines_of_100_mb(self):
        def line_of(pattern, fake):
            line = bytearray(pattern * (100 * MB // len(pattern)))
            # Key lines after a lone LF, around the reader's block edges: an LF alone ends no
            # line, so none of them may count.
            for i, offset in enumerate((-13, -8, -7, -1, 0, 1, 5)):
                at = (i + 1) * BLOCK + offset
                line[at:at + len(fake)] = fake
            return bytes(line)

        digits = line_of(b"0123456789", b"\n=010000 fake")
        letters = line_of(b"abcdefghijklmnopqrstuvwxyz", b"\n=1= fake")
        self.write("katalog.txt", dos(digits, "Second", "=010000", "Real item#big", "="))
        self.write("big.txt", dos(letters, "=1=", letters, "after", "="))
        pid = self.start()
        self.expect_picture(Menu([digits, b"Second"]).console, "the top menu")
        self.assertEqual(self.term.row_text(3, 11, 69), ("0123456789" * 6)[:59])
        self.term.send_keys("Enter")
        self.expect_picture(Menu([b"Real item#big"]).console, "the list after the long line")
        self.term.send_keys("Enter")
        self.expect_picture(Viewer([letters, b"after"]).console, "the section of long lines")
        self.expect_small(pid, "lines of 100 MB")


if __name__ == "__main__":
    unittest.main(verbosity=2)
