"""tests/e2e/test_catfind_keys.py: the keys catfind --keys prints, typed into catbrowse in
tmux, open the leaf and scroll the viewer until the line found is on the screen: under a
second-level item and under a third-level one, near a long section's top, in its middle and
on its last line, and at the end of a section shorter than the viewer.

    CATBROWSE_BINARY=build/app/catbrowse CATFIND_BINARY=build/catfind/catfind \\
        python3 tests/e2e/test_catfind_keys.py
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture import BINARY, dos, CatalogueTest  # noqa: E402
from tmux_terminal import TmuxTerminal  # noqa: E402

CATFIND = os.environ.get("CATFIND_BINARY") and os.path.abspath(os.environ["CATFIND_BINARY"])


def long_section(name, count):
    return ["%s line %d" % (name, i) for i in range(1, count + 1)]


# Top item 2 leads to third-level menus; "Deep" is item 3 of the third-level menu under its
# item 2, so the keys go down at all three levels.
KATALOG = dos("Office", "Tools", "Notes",
              "=010000", "Letters#office", "Invoices#office",
              "=020000", "Editors", "Archivers",
              "=020100", "Small editor#office",
              "=020200", "Packer#office", "Zipper#office", "Deep#office",
              "=030000", "Short#office",
              "=")
OFFICE = dos("=1=", *long_section("first", 30), "=2=", *long_section("second", 60),
             "=3=", *long_section("third", 90), "=")


@unittest.skipUnless(BINARY and CATFIND, "set CATBROWSE_BINARY and CATFIND_BINARY")
class CatfindKeys(CatalogueTest):
    def setUp(self):
        super().setUp()
        self.write("katalog.txt", KATALOG)
        self.write("office.txt", OFFICE)

    def hits(self, pattern):
        result = subprocess.run([CATFIND, "--keys", pattern, self.fixture], capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        hits = []
        for line in result.stdout.splitlines():
            path, number, keys, text = line.split(":", 3)
            hits.append((path, int(number), keys.split(), text.strip()))
        return hits

    def replay(self, keys, text):
        with TmuxTerminal() as term:
            term.run(BINARY, cwd=self.fixture)
            term.wait_for_text("Office")
            for key in keys:
                before = term.picture()
                term.send_keys(key)
                # Every key catfind gives moves the bar (its colours), opens a menu or scrolls
                # the viewer.
                term.wait_until(lambda: term.picture() != before, what="the key " + key)
            rows = [row[2:75].strip() for row in term.capture_lines()[1:22]]
            self.assertIn(text, rows, term.framed_screen())

    def test_the_keys_bring_each_hit_onto_the_screen(self):
        cases = [
            ("^first line 2$", "Office > Letters", 2),              # no scrolling
            ("^second line 45$", "Office > Invoices", 45),          # in the middle
            ("^second line 60$", "Office > Invoices", 60),          # the last line
            ("^third line 90$", "Tools > Archivers > Deep", 90),    # three levels down
            ("^first line 30$", "Tools > Editors > Small editor", 30),
        ]
        for pattern, path, number in cases:
            with self.subTest(pattern=pattern):
                found = [hit for hit in self.hits(pattern) if hit[0] == path]
                self.assertEqual(len(found), 1, found)
                _, line, keys, text = found[0]
                self.assertEqual(line, number)
                self.replay(keys, text)


if __name__ == "__main__":
    unittest.main()
