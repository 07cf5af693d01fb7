"""tests/e2e/test_browser.py: the whole program in a real terminal (tmux, 80x25): the walk
down and back up the three levels, leaves, the ways out and the errors a user may meet.

    CATBROWSE_BINARY=build/app/catbrowse python3 tests/e2e/test_browser.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import (BINARY, HEIGHT, ITEM, MENU_ROW, OFFICE, TOPIC_ROW, WIDTH,  # noqa: E402
                     dos, menu_shown)
from tmux_terminal import TerminalTimeout, TmuxTerminal  # noqa: E402

# The walk's own catalogue: three levels under Tools; under Plain, leaves without a '#' and one
# whose topic file is missing.
CATALOGUE = dos(
    "Office", "Tools", "Plain",
    "=010000", "Letters#office", "Invoices#office",
    "=020000", "Editors", "Archivers",
    "=020100", "Small editor#edit", "Big editor#edit",
    "=020200", "Packer#arch", "Unpacker#arch",
    "=030000", "Reused", "Again", "Gone#nofile",
    "=")
TOPICS = {
    "office.txt": OFFICE,
    "edit.txt": dos("=1=", "Small text", "=2=", "Big text", "="),
    "arch.txt": dos("=1=", "Packer text", "=2=", "Unpacker text", "="),
}


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class Browser(unittest.TestCase):
    def setUp(self):
        self.fixture = tempfile.mkdtemp(prefix="catbrowse-fixture-")
        self.write("katalog.txt", CATALOGUE)
        for name, data in TOPICS.items():
            self.write(name, data)
        self.term = TmuxTerminal()

    def tearDown(self):
        self.term.close()
        shutil.rmtree(self.fixture, ignore_errors=True)

    def write(self, name, data):
        with open(os.path.join(self.fixture, name), "wb") as f:
            f.write(data)

    def fail_with_screen(self, message):
        self.fail("%s\n%s" % (message, self.term.framed_screen()))

    def expect(self, menu=None, topic=None, bar=1):
        """Until the screen is the menu whose first item is `menu`, with the bar on item `bar`,
        or the viewer whose first line is `topic`."""
        def shown():
            if menu is not None:
                return menu_shown(self.term, menu, bar)
            return self.term.row_text(TOPIC_ROW, 4, 73).rstrip() == topic
        try:
            self.term.wait_until(shown, what="menu %r / topic %r" % (menu, topic))
        except TerminalTimeout as timeout:
            self.fail(str(timeout))

    def keys(self, *names):
        for name in names:
            self.term.send_keys(name)

    def in_fixture(self):
        """The command line that runs catbrowse in the fixture from the shell's own directory."""
        return ["env", "-C", self.fixture, BINARY]

    def start(self):
        self.term.run(BINARY, cwd=self.fixture)
        self.expect(menu="Office")

    def test_walk_down_and_back_up_all_three_levels(self):
        self.start()
        self.keys("Down", "Enter")                  # Tools: its items lead to menus
        self.expect(menu="Editors")
        self.keys("Down", "Enter")                  # Archivers: a third-level menu
        self.expect(menu="Packer")
        self.keys("Down", "Enter")                  # Unpacker: section 2 of arch.txt
        self.expect(topic="Unpacker text")
        self.keys("Escape")
        self.expect(menu="Packer")                  # the same third-level menu, bar on item 1
        self.keys("Escape")
        self.expect(menu="Editors")                 # the second level of Tools, bar on item 1
        self.keys("Escape")
        self.expect(menu="Office")
        self.keys("Enter", "Down", "Enter")         # a leaf under top item 1 opens at once
        self.expect(topic="Invoices text")
        self.keys("Escape")
        self.expect(menu="Letters")
        self.keys("Escape", "Escape")               # back to the top, and out
        self.term.wait_for_exit()
        self.assertEqual(self.term.pane_dead_status(), 0)

    def test_a_leaf_without_a_name_reuses_the_slot_an_earlier_list_left(self):
        self.start()
        self.keys("Down", "Enter", "Down", "Enter")  # the list under Archivers sets slot 2
        self.expect(menu="Packer")
        self.keys("Escape", "Escape", "Down", "Down", "Enter")
        self.expect(menu="Reused")
        self.keys("Down", "Enter")                  # "Again": no "#", slot 2 says arch
        self.expect(topic="Unpacker text")

    def test_f10_leaves_from_a_menu_and_from_the_viewer_with_the_terminal_as_before(self):
        for what, path in (("menu", ["Enter"]), ("viewer", ["Enter", "Enter"])):
            with self.subTest(leaving_from=what):
                self.term.start_shell(cwd=self.fixture)
                run = self.term.shell_run(self.in_fixture())
                self.expect(menu="Office")
                self.keys(*path)
                self.expect(**({"menu": "Letters"} if what == "menu"
                               else {"topic": "Letters text"}))
                self.keys("F10")
                status, before, after = run.wait_done()
                self.assertEqual(status, 0)
                self.assertEqual(after, before, "terminal modes changed")

    def test_f10_leaves_a_blank_screen_in_the_terminals_own_colours(self):
        self.start()
        self.keys("Enter", "Enter")
        self.expect(topic="Letters text")
        self.keys("F10")
        self.term.wait_for_exit()
        self.assertEqual(self.term.pane_dead_status(), 0)
        cells = self.term.capture_cells()
        dirty = [(x + 1, y + 1) for y in range(HEIGHT) for x in range(WIDTH)
                 if cells[y][x].char != " " or (cells[y][x].fg, cells[y][x].bg) != (None, None)]
        if dirty:
            self.fail_with_screen("cells not blank: %s" % dirty[:8])
        self.assertEqual(self.term.cursor()[:2], (1, 1))

    def test_a_missing_topic_file_stops_with_error_2_on_the_terminal(self):
        self.term.start_shell(cwd=self.fixture)
        run = self.term.shell_run(self.in_fixture())
        self.expect(menu="Office")
        self.keys("Down", "Down", "Enter", "Down", "Down", "Enter")  # "Gone#nofile"
        status, before, after = run.wait_done()
        self.assertEqual(status, 2)
        self.assertEqual(after, before, "terminal modes changed")
        if "Runtime error 002 at 0001:0002." not in "".join(self.term.capture_lines()):
            self.fail_with_screen("the error line is not on the terminal")

    def test_without_a_catalogue_only_the_error_line_is_written(self):
        os.remove(os.path.join(self.fixture, "katalog.txt"))
        self.term.start_shell(cwd=self.fixture)
        run = self.term.shell_run(self.in_fixture(), stdout="out")
        status, before, after = run.wait_done()
        self.assertEqual(status, 2)
        self.assertEqual(after, before)
        with open(run.path("out"), "rb") as f:
            self.assertEqual(f.read(), b"Runtime error 002 at 0001:0002.\r\n")
        # Nothing was drawn: no glyph of ours reached the terminal.
        screen = self.term.capture_text()
        self.assertNotIn("░", screen)
        self.assertNotIn("╔", screen)

    def test_an_empty_top_list_is_an_empty_menu_that_esc_leaves(self):
        self.write("katalog.txt", dos("=010000", "Never shown", "="))
        self.term.run(BINARY, cwd=self.fixture)
        self.term.wait_for_text("╔═══")
        self.assertEqual(self.term.row_text(MENU_ROW, 11, 69).strip(), "")
        cells = self.term.capture_cells()
        self.assertEqual(cells[MENU_ROW - 1][12].bg, ITEM[1])  # a blank shows no foreground
        self.keys("Escape")
        self.term.wait_for_exit()
        self.assertEqual(self.term.pane_dead_status(), 0)

    # The terminal's scrollback, and pastes ---------------------------------------------

    def history(self):
        """The lines tmux keeps above the screen, oldest first."""
        text = self.term.tmux("capture-pane", "-p", "-J", "-t", self.term.target, "-S", "-",
                              "-E", "-1")
        return text.split("\n")[:-1] if text else []

    def test_opening_the_viewer_five_times_adds_nothing_to_the_scrollback(self):
        # A long section: its window reaches from row 1 to row 23, over the menu's rows.
        text = ["Line %d of a long section, with words on it" % n for n in range(2, 41)]
        self.write("office.txt", dos("=1=", "Letters text", "=2=", "Invoices text", *text, "="))
        self.start()
        before = self.term.display("#{history_size}")
        for _ in range(5):
            self.keys("Enter")
            self.expect(menu="Letters")
            self.keys("Down", "Enter")
            self.expect(topic="Invoices text")
            self.keys("Down", "Up")
            self.keys("Escape")
            self.expect(menu="Letters")
            self.keys("Escape")
            self.expect(menu="Office")
        self.assertEqual(self.term.display("#{history_size}"), before)

    def test_the_users_lines_are_in_the_scrollback_after_the_exit(self):
        self.term.start_shell(cwd=self.fixture)
        self.term.type_line("i=1; while [ $i -le 30 ]; do echo before $i; i=$((i+1)); done")
        self.term.wait_for_text("before 30")
        run = self.term.shell_run(self.in_fixture())
        self.expect(menu="Office")
        self.keys("Enter", "Enter")
        self.expect(topic="Letters text")
        self.keys("Escape")
        self.expect(menu="Letters")
        self.keys("F10")
        self.assertEqual(run.wait_done()[0], 0)
        history = self.history()
        printed = [line for line in history if line.startswith("before ")]
        self.assertEqual(printed, ["before %d" % n for n in range(1, 31)])
        drawn = [line for line in history if set("░═║") & set(line)]
        self.assertEqual(drawn, [], "the program's rows reached the scrollback")

    def test_a_paste_does_nothing(self):
        self.start()
        # Space and Enter would open the first item, were the paste taken for keys.
        self.term.tmux("set-buffer", "-b", "e2e", "a b\n")
        self.term.tmux("paste-buffer", "-p", "-b", "e2e", "-t", self.term.target)
        self.keys("Down")
        self.expect(menu="Office", bar=2)
        self.keys("Enter")
        self.expect(menu="Editors")


@unittest.skipUnless(BINARY, "set CATBROWSE_BINARY to the built catbrowse")
class WithoutATerminal(unittest.TestCase):
    def test_no_controlling_terminal_stops_with_152(self):
        fixture = tempfile.mkdtemp(prefix="catbrowse-fixture-")
        try:
            with open(os.path.join(fixture, "katalog.txt"), "wb") as f:
                f.write(CATALOGUE)
            # A new session has no controlling terminal: /dev/tty cannot be opened.
            result = subprocess.run([BINARY], cwd=fixture, stdin=subprocess.DEVNULL,
                                    capture_output=True, start_new_session=True, timeout=10)
            self.assertEqual(result.returncode, 152)
            self.assertRegex(result.stdout, rb"^Runtime error 152 at 0003:[0-9A-F]{4}\.\r\n$")
        finally:
            shutil.rmtree(fixture, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
