"""tests/e2e/test_catmake_licences.py: a catalogue that catmake builds from texts a Debian
machine has, the licences in /usr/share/common-licenses, read in catbrowse in a real terminal
(tmux, 80x25) as a reader would. catcheck finds nothing wrong in what catmake wrote; the menus
hold the headings of the Markdown, the licences over the viewer's 520 lines split into parts;
read a screen at a time, the parts of a licence, one after another, are the whole licence as
written, line for line: tabs at 8-column stops, a line that holds a page break (a form feed)
one blank line, lines over 70 columns carried onto the next. The viewer scrolls by the line
and stops at the end; the third level under the second top item opens its leaves; F10 leaves
with exit code 0 and the terminal's modes as they were.

    CATBROWSE_BINARY=build/app/catbrowse CATMAKE_BINARY=build/catmake/catmake \\
    CATCHECK_BINARY=build/catcheck/catcheck python3 tests/e2e/test_catmake_licences.py

Skips where the licences are not installed.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, CATMAKE, MENU_ROW, TOPIC_ROW, WAIT_SECONDS, menu_shown  # noqa: E402
from tmux_terminal import TerminalTimeout, TmuxTerminal  # noqa: E402

CATCHECK = os.environ.get("CATCHECK_BINARY") and os.path.abspath(os.environ["CATCHECK_BINARY"])

LICENCES = "/usr/share/common-licenses"
# The items under the first top item, some over the viewer's 520 lines (GPL-3, and LGPL-2.1
# with its form feeds); and the leaves of "More" > "Short ones", BSD and Artistic, with tabs.
LONG = [name for name in ("GPL-2", "GPL-3", "LGPL-2.1", "Apache-2.0", "MPL-2.0")
        if os.path.isfile(os.path.join(LICENCES, name))]
SHORT = [name for name in ("BSD", "Artistic") if os.path.isfile(os.path.join(LICENCES, name))]

COLUMNS = 70        # the viewer's text columns
MOST_LINES = 520    # what the viewer holds of one section: a longer one comes in parts
ROWS = 21           # the text rows of a viewer over a long section: rows 2 to 22


def shown_lines(name):
    """The licence as the viewer should show it, line by line: plain text stands as written,
    but for what catmake(1) says it does to such text and what no viewer row can show. Blank
    lines before and after are none of the text."""
    with open(os.path.join(LICENCES, name), encoding="utf-8") as f:
        lines = f.read().split("\n")
    shown = []
    for line in lines:
        # A form feed is a control byte catmake never writes: a line that holds only a page
        # break is still the line it is in the file, blank.
        line = line.rstrip("\r").replace("\f", "").expandtabs(8).rstrip()
        # catbrowse takes a line beginning with "=" as a section's end: catmake adds a space.
        shown += [" " + piece if piece.startswith("=") else piece for piece in wrapped(line)]
    return strip_blank(shown)


def wrapped(line):
    """A line wider than the viewer, as catmake carries it on: broken after the last space that
    fits (not one of its indent), else at the width."""
    pieces = []
    while len(line) > COLUMNS:
        cut = line.rfind(" ", 0, COLUMNS + 1)
        indent = len(line) - len(line.lstrip(" "))
        if cut > 0 and indent < cut:
            pieces.append(line[:cut].rstrip())
            line = line[cut + 1:]
        else:
            pieces.append(line[:COLUMNS])
            line = line[COLUMNS:]
    return pieces + [line]


def strip_blank(lines):
    start, end = 0, len(lines)
    while start < end and not lines[start]:
        start += 1
    while end > start and not lines[end - 1]:
        end -= 1
    return lines[start:end]


def item_titles(name, lines):
    """The menu items a licence of these lines becomes: one, or its parts "GPL-3 (1/2)"..."""
    parts = math.ceil(len(lines) / MOST_LINES)
    if parts == 1:
        return [name]
    return ["%s (%d/%d)" % (name, part, parts) for part in range(1, parts + 1)]


def framed(lines):
    """Viewer rows as columns 2 to 76 show them: two spaces, then the line in 70 columns, then
    the three blank columns before the frame."""
    return ["  " + line.ljust(COLUMNS + 3) for line in lines]


def markdown():
    include = "{{#include %s/%%s}}" % LICENCES
    text = ["# Licences"]
    for name in LONG:
        text += ["## " + name, include % name, ""]
    text += ["# More", "## Short ones"]
    for name in SHORT:
        text += ["### " + name, include % name, ""]
    return "\n".join(text) + "\n"


@unittest.skipUnless(BINARY and CATMAKE and CATCHECK,
                     "set CATBROWSE_BINARY, CATMAKE_BINARY and CATCHECK_BINARY")
# GPL-3, some 760 lines, is the licence that comes in parts wherever it is installed.
@unittest.skipUnless("GPL-3" in LONG and SHORT, "no licences in %s" % LICENCES)
class CatmakeLicences(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="catmake-licences-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.catalogue = os.path.join(self.dir, "catalogue")
        self.term = TmuxTerminal()
        self.addCleanup(self.term.close)

    # Building and checking ---------------------------------------------------------------

    def run_tool(self, argv):
        result = subprocess.run(argv, cwd=self.dir, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=WAIT_SECONDS)
        return result.returncode, result.stdout + result.stderr

    def build(self):
        source = os.path.join(self.dir, "licences.md")
        with open(source, "w", encoding="utf-8") as f:
            f.write(markdown())
        status, report = self.run_tool([CATMAKE, "-o", self.catalogue, source])
        # 1 is a catalogue written with warnings: catcheck is the judge of what it shows.
        self.assertIn(status, (0, 1), report)
        self.assertRegex(report, r"catmake: 0 errors", report)
        status, report = self.run_tool([CATCHECK, self.catalogue])
        self.assertEqual(status, 0, report)
        self.assertRegex(report, r"catcheck: 0 errors, 0 warnings, ", report)

    # What the terminal shows -------------------------------------------------------------

    def wait(self, predicate, what):
        try:
            return self.term.wait_until(predicate, what=what)
        except TerminalTimeout as timeout:
            self.fail(str(timeout))

    def keys(self, *names):
        self.term.send_keys(*names)

    def menu_items(self):
        lines = self.term.capture_lines()
        items = [lines[y - 1][10:69].rstrip() for y in range(MENU_ROW, 21)]
        return items[:items.index("")] if "" in items else items

    def expect_menu(self, items):
        """Until the menu holds items, in order and no more, with the bar on the first."""
        self.wait(lambda: self.menu_items() == items and menu_shown(self.term, items[0]),
                  "the menu %r" % items)

    def viewer_rows(self):
        """Columns 2 to 76 of the viewer's text rows, those inside its frame: as many as the
        section has lines, up to 21."""
        rows = []
        for line in self.term.capture_lines()[TOPIC_ROW - 1:TOPIC_ROW - 1 + ROWS]:
            if line[0] != "║":
                break
            rows.append(line[1:76])
        return rows

    def expect_text(self, lines, what):
        """Until the viewer's rows are these lines of a licence. On giving up, the message
        names the first row that differs."""
        want = framed(lines)
        try:
            self.term.wait_until(lambda: self.viewer_rows() == want, what=what)
        except TerminalTimeout as timeout:
            got = self.viewer_rows()
            row = next((i for i, pair in enumerate(zip(want, got)) if pair[0] != pair[1]),
                       min(len(want), len(got)))
            self.fail("row %d of the screen: want %r, got %r\n%s"
                      % (TOPIC_ROW + row, want[row:row + 1], got[row:row + 1], timeout))

    def find_text(self, lines, start, what):
        """Until the viewer shows lines of the licence from `start` on; gives the index of the
        first one."""
        assert start > 0  # a found index of 0 would read as nothing found

        def found():
            rows = self.viewer_rows()
            for index in range(start, len(lines) - len(rows) + 1):
                if rows and framed(lines[index:index + len(rows)]) == rows:
                    return index
            return None
        return self.wait(found, "%s: lines of the licence from line %d on" % (what, start + 1))

    def open_item(self, position):
        """From a menu whose bar is on its first item, opens item `position` (from 0)."""
        self.keys(*["Down"] * position, "Enter")

    # The walk -----------------------------------------------------------------------------

    def check_licences_menu(self):
        """Every item of the first top item, each licence whole across its parts. The menu
        comes back with its bar on its first item, so each item is reached from there."""
        licences = [(name, shown_lines(name)) for name in LONG]
        items = [title for name, lines in licences for title in item_titles(name, lines)]
        self.expect_menu(items)
        self.assertTrue(any("(1/" in item for item in items),
                        "no licence is over %d lines: %r" % (MOST_LINES, items))
        position = 0
        for name, lines in licences:
            parts = len(item_titles(name, lines))
            # Where each part begins: the first at the licence's first line, the others after
            # the part before, with no more than the viewer holds between them.
            starts = []
            for part in range(parts):
                self.open_item(position + part)
                if part == 0:
                    self.expect_text(lines[:ROWS], "%s from its first line" % name)
                    starts.append(0)
                else:
                    starts.append(self.find_text(lines, starts[-1] + 1,
                                                 "%s part %d" % (name, part + 1)))
                    self.assertLessEqual(starts[-1] - starts[-2], MOST_LINES, name)
                self.keys("Escape")
                self.expect_menu(items)
            # Each part reads line for line up to where the next begins (the blank lines
            # between belong to neither), the last to the licence's last line.
            for part in range(parts):
                end = starts[part + 1] if part + 1 < parts else len(lines)
                self.open_item(position + part)
                self.read_through(strip_blank(lines[starts[part]:end]),
                                  "%s part %d" % (name, part + 1))
                self.keys("Escape")
                self.expect_menu(items)
            position += parts
        return items

    def read_through(self, lines, what):
        """The viewer open over these lines, read from its first screen to its last a screen at
        a time: every line, in order, once. At the end, Down does nothing."""
        last = max(len(lines) - ROWS, 0)
        top = 0
        self.expect_text(lines[:ROWS], "%s from its first line" % what)
        while top < last:
            top = min(top + ROWS, last)
            self.keys(*["Down"] * ROWS)
            self.expect_text(lines[top:top + ROWS], "%s from line %d" % (what, top + 1))
        # Were the Downs past the end taken, the Up would not show the line before the last top.
        self.keys(*["Down"] * 5, "Up")
        top = max(last - 1, 0)
        self.expect_text(lines[top:top + ROWS], "%s one line back from its end" % what)

    def check_scrolling(self, lines):
        """The viewer scrolls by the line: End and PgDn are no keys of it and do nothing."""
        self.open_item(0)
        self.expect_text(lines[:ROWS], "the first licence")
        self.keys("End", "NPage", "Down")
        self.expect_text(lines[1:ROWS + 1], "one line down after End, PgDn, Down")
        self.keys(*["Down"] * (ROWS - 1))
        self.expect_text(lines[ROWS:2 * ROWS], "the first licence's second screen")
        self.keys("Up")
        self.expect_text(lines[ROWS - 1:2 * ROWS - 1], "one line back")

    def test_the_licences_read_in_catbrowse_as_written(self):
        self.build()
        self.term.start_shell(cwd=self.dir)
        run = self.term.shell_run(["env", "-C", self.catalogue, BINARY])
        self.expect_menu(["Licences", "More"])

        self.keys("Enter")
        items = self.check_licences_menu()
        self.check_scrolling(shown_lines(LONG[0]))
        self.keys("Escape")
        self.expect_menu(items)
        self.keys("Escape")
        self.expect_menu(["Licences", "More"])

        # The second top item: a menu of menus, its leaves the short licences.
        self.keys("Down", "Enter")
        self.expect_menu(["Short ones"])
        self.keys("Enter")
        self.expect_menu(SHORT)
        for position, name in enumerate(SHORT):
            lines = shown_lines(name)
            self.open_item(position)
            self.read_through(lines, name)
            if position + 1 < len(SHORT):
                self.keys("Escape")
                self.expect_menu(SHORT)

        # F10 from the viewer, three levels down.
        self.keys("F10")
        status, before, after = run.wait_done()
        self.assertEqual(status, 0)
        self.assertEqual(after, before, "terminal modes changed")
        self.assertTrue(self.term.cursor()[2], "the cursor is hidden")
        self.assertFalse(self.term.alternate_on())


if __name__ == "__main__":
    unittest.main(verbosity=2)
