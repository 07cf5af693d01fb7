"""tests/e2e/test_catmake_licences.py: a catalogue that catmake builds from texts a Debian
machine has, the licences in /usr/share/common-licenses, read in catbrowse in a real terminal
(tmux, 80x25) as a reader would. catcheck finds nothing wrong in what catmake wrote; the menus
hold the headings of the Markdown, the licences over the viewer's 520 lines split into parts;
read a screen at a time, each part shows its section of the topic file line for line, and the
parts of a licence, one after another, hold every word of the licence in order (catmake
refills paragraphs wider than the viewer, so the lines are catmake's, the words the
licence's). The viewer scrolls by the line and stops at the end; the third level under the
second top item opens its leaves; F10 leaves with exit code 0 and the terminal's modes as they
were.

    CATBROWSE_BINARY=build/app/catbrowse CATMAKE_BINARY=build/catmake/catmake \\
    CATCHECK_BINARY=build/catcheck/catcheck python3 tests/e2e/test_catmake_licences.py

Skips where the licences are not installed.
"""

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


def rules_as_one(words):
    """A rule (one character of punctuation many times over) as the one word RULE: catmake
    shortens one wider than the viewer to its width."""
    return ["RULE" if len(word) > 3 and len(set(word)) == 1 and not word.isalnum() else word
            for word in words]


def licence_words(name):
    """The words of the licence as written: what catmake must keep, in order."""
    with open(os.path.join(LICENCES, name), encoding="utf-8") as f:
        return rules_as_one(f.read().replace("\f", " ").split())


def shown_words(lines):
    """The words a reader sees in lines of catmake's, without the mark (») that begins a line
    carried on from the one before."""
    words = []
    for line in lines:
        line = line.lstrip(" ")
        words += (line[len("\u00bb "):] if line.startswith("\u00bb ") else line).split()
    return rules_as_one(words)


def catalogue_list(directory, key):
    """The items of the list under key ("=010000") of katalog.txt: (text, file name) each."""
    with open(os.path.join(directory, "katalog.txt"), encoding="cp437", newline="") as f:
        lines = f.read().split("\r\n")
    start = lines.index(key) + 1
    end = next(k for k in range(start, len(lines)) if lines[k].startswith("="))
    return [tuple(line.split("#", 1)) for line in lines[start:end]]


def section_lines(directory, name, n):
    """Section n of topic file name, as its lines stand there."""
    with open(os.path.join(directory, name + ".txt"), encoding="cp437", newline="") as f:
        lines = f.read().split("\r\n")
    key = "=%d=" % n if n < 10 else "=%d" % n
    start = lines.index(key) + 1
    end = next(k for k in range(start, len(lines)) if lines[k].startswith("="))
    return lines[start:end]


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

    def licence_parts(self):
        """For each licence under the first top item, its parts: (item text, lines) each."""
        items = catalogue_list(self.catalogue, "=010000")
        parts = {name: [] for name in LONG}
        for n, (text, file) in enumerate(items, 1):
            name = text.split(" (")[0]
            parts[name].append((text, section_lines(self.catalogue, file, n)))
        return parts

    def check_licences_menu(self):
        """Every item of the first top item, each licence whole across its parts. The menu
        comes back with its bar on its first item, so each item is reached from there."""
        licences = self.licence_parts()
        items = [text for name in LONG for text, _ in licences[name]]
        self.expect_menu(items)
        self.assertTrue(any("(1/" in item for item in items),
                        "no licence is over %d lines: %r" % (MOST_LINES, items))
        position = 0
        for name in LONG:
            parts = licences[name]
            words = shown_words(line for _, lines in parts for line in lines)
            self.assertEqual(words, licence_words(name), "%s: the words shown" % name)
            for text, lines in parts:
                self.assertLessEqual(len(lines), MOST_LINES, text)
                self.assertTrue(all(len(line) <= COLUMNS for line in lines), text)
                self.open_item(position)
                self.read_through(lines, text)
                self.keys("Escape")
                self.expect_menu(items)
                position += 1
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
        self.check_scrolling(self.licence_parts()[LONG[0]][0][1])
        self.keys("Escape")
        self.expect_menu(items)
        self.keys("Escape")
        self.expect_menu(["Licences", "More"])

        # The second top item: a menu of menus, its leaves the short licences.
        self.keys("Down", "Enter")
        self.expect_menu(["Short ones"])
        self.keys("Enter")
        self.expect_menu(SHORT)
        shorts = catalogue_list(self.catalogue, "=020100")
        for position, name in enumerate(SHORT):
            lines = section_lines(self.catalogue, shorts[position][1], position + 1)
            self.assertEqual(shown_words(lines), licence_words(name), "%s: the words" % name)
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
