#!/usr/bin/env python3
"""The search beside the screen of a page catweb writes, in headless chromium: the hits of a
search are the lines `catfind -F -i` prints, with the same menu paths, in the same order, at
most 200 listed; choosing one (a click, or the keyboard alone) opens its leaf with its line on
the screen, cell for cell as catbrowse shows it under tmux after catfind's keys; a letter of
code page 437 typed into the box is found in either case; keys typed into the box never reach
the program, nor keys on the screen the box. From file:// and from 127.0.0.1, with no error in
the page's console.

    CATBROWSE_WEB_PAGE=build-web/page CATBROWSE_BINARY=build/app/catbrowse \\
        CATWEB_BINARY=build/catweb/catweb CATFIND_BINARY=build/catfind/catfind \\
        /usr/bin/python3 tests/web/test_search.py
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_page import (BINARY, EXAMPLES, MISSING, PAGE, FileAddress, HttpAddress,  # noqa: E402
                       PageHarness, dos)

if not MISSING:
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

CATWEB = os.environ.get("CATWEB_BINARY") and os.path.abspath(os.environ["CATWEB_BINARY"])
CATFIND = os.environ.get("CATFIND_BINARY") and os.path.abspath(os.environ["CATFIND_BINARY"])

# Three levels: under Tools > Archivers, Zipper opens the long section 2 (as Office > Invoices
# does) and Deep section 3. "needle" is near the top of section 2, in its middle in capitals,
# and far down it; "ü" (code page 437's 0x81) begins section 1, and "Ü" (0x9A) is near the end
# of section 3, so that the viewer scrolls to its last line.
KATALOG = dos("Office", "Tools",
              "=010000", "Letters#office", "Invoices#office",
              "=020000", "Editors", "Archivers",
              "=020100", "Small editor#office",
              "=020200", "Packer#office", "Zipper#office", "Deep#office",
              "=")
LONG = ["long line %d" % n for n in range(1, 101)]
LONG[2] = "a needle near the top"
LONG[49] = "  THE NEEDLE IN THE MIDDLE, indented"
LONG[94] = "the needle far down, line 95"
THIRD = ["third line %d" % n for n in range(1, 41)]
THIRD[37] = "\x9aber: a needle in the third level"
OFFICE = dos("=1=", "Dear Mr Gr\x81n,", "a short letter.", "=2=", *LONG, "=3=", *THIRD, "=")

# Reads the list of hits: each one's menu path, line and the keys it replays.
READ_HITS = """
return Array.from(document.querySelectorAll('#search-hits button'), b => [
    b.querySelector('.hit-path').textContent, b.querySelector('.hit-line').textContent,
    b.dataset.keys]);
"""
# The fragment's letter of each key catfind names.
LETTERS = {"Up": "U", "Down": "D", "Enter": "E"}


def catfind_hits(word, folder):
    """(path, line text, keys as letters, keys as names) of each line catfind finds."""
    result = subprocess.run([CATFIND, "-F", "-i", "--keys", word, folder], capture_output=True,
                            text=True, timeout=60)
    if result.returncode not in (0, 1):
        raise AssertionError("catfind: %s" % result.stderr)
    hits = []
    for line in result.stdout.splitlines():
        path, _, keys, text = re.fullmatch(r"(.*?):(\d+):([A-Za-z ]+):  (.*)", line).groups()
        names = keys.split()
        hits.append((path, text, "".join(LETTERS[name] for name in names), names))
    return hits


@unittest.skipIf(MISSING, "not installed: %s" % " ".join(MISSING))
@unittest.skipUnless(PAGE and BINARY and CATWEB and CATFIND,
                     "set CATBROWSE_WEB_PAGE, CATBROWSE_BINARY, CATWEB_BINARY and CATFIND_BINARY")
class SearchBase(PageHarness):
    @classmethod
    def make_pages(cls):
        cls.deep = os.path.join(cls.scratch, "deep")
        os.mkdir(cls.deep)
        for name, data in (("katalog.txt", KATALOG), ("office.txt", OFFICE)):
            with open(os.path.join(cls.deep, name), "wb") as f:
                f.write(data)
        cls.folders = {"sample": EXAMPLES, "deep": cls.deep}
        environment = dict(os.environ, CATWEB_PAGE=PAGE)
        for name, folder in cls.folders.items():
            subprocess.run([CATWEB, "-o", os.path.join(cls.pages, name), folder],
                           env=environment, check=True, stdout=subprocess.DEVNULL, timeout=60)

    def search(self, word):
        """Types word into the box and Enter; waits for the answer, and gives the status."""
        box = self.driver.find_element("id", "search-box")
        box.clear()
        box.send_keys(word, Keys.ENTER)
        return self.driver.execute_async_script(
            "const done = arguments[0];"
            "(function poll() {"
            "    const text = document.getElementById('search-status').textContent;"
            "    if (text === '' || text.startsWith('Searching')) setTimeout(poll, 10);"
            "    else done(text);"
            "})();")

    def test_the_hits_are_the_lines_catfind_finds(self):
        cases = [
            ("sample", "f10", None),
            ("sample", "e", "lines found; the first 200 are listed."),  # more than are listed
            ("deep", "needle", "7 lines found."),  # both of a section's leaves, either case
            ("deep", "ü", "4 lines found."),       # typed, and found in capitals too
            ("deep", "zebra-quux", "Not found."),
        ]
        for page, word, status in cases:
            with self.subTest(page=page, word=word):
                self.open(page)
                self.assertTrue(self.driver.find_element("id", "search").is_displayed())
                said = self.search(word)
                expected = catfind_hits(word, self.folders[page])
                self.assertEqual(self.driver.execute_script(READ_HITS),
                                 [[path + ": ", text, letters]
                                  for path, text, letters, _ in expected[:200]])
                if status is not None:
                    self.assertTrue(said.endswith(status), said)
                if len(expected) > 200:
                    self.assertTrue(said.startswith("%d lines" % len(expected)), said)
                self.assertEqual(self.driver.execute_script("return catbrowse.typed();"), "")

    def expect_hit_replayed(self, hit, what):
        path, text, letters, names = hit
        self.settle(letters)
        self.assertEqual(self.fragment(), "#k=" + letters)
        self.assertEqual(self.driver.execute_script("return document.activeElement.id;"),
                         "screen")
        self.assertIn(text.strip(), [self.row_text(y)[2:75].strip() for y in range(2, 23)])
        self.run_terminal(self.deep, shows="Office")
        self.term.send_keys(*names)
        self.expect_same(what)

    def test_a_click_on_a_hit_opens_its_line_far_down(self):
        self.open("deep")
        self.screen = self.driver.find_element("id", "screen")
        self.search("needle")
        hits = catfind_hits("needle", self.deep)
        far = hits.index(("Tools > Archivers > Zipper", LONG[94], "DEDEDE" + "D" * 79,
                          ["Down", "Enter", "Down", "Enter", "Down", "Enter"] + ["Down"] * 79))
        self.driver.find_elements("css selector", "#search-hits button")[far].click()
        self.expect_hit_replayed(hits[far], "section 2 at its last line from a hit's click")
        # The program takes keys on again, from where the hit left it.
        self.type("Up", "Escape")
        self.expect_same("the third-level menu after the replay")

    def test_the_keyboard_alone_searches_and_chooses(self):
        self.open("deep")
        self.screen = self.driver.find_element("id", "screen")
        keys = ActionChains(self.driver)
        keys.send_keys(Keys.TAB).perform()
        self.assertEqual(self.driver.execute_script("return document.activeElement.id;"),
                         "search-box")
        # Keys typed into the box, the program's among them, are the box's alone.
        ActionChains(self.driver).send_keys(
            Keys.ARROW_DOWN, Keys.ARROW_UP, Keys.SPACE, Keys.F10, Keys.ESCAPE, "needle",
            Keys.ENTER).perform()
        self.driver.execute_async_script(
            "const done = arguments[0];"
            "(function poll() {"
            "    const text = document.getElementById('search-status').textContent;"
            "    text.endsWith('found.') ? done() : setTimeout(poll, 10);"
            "})();")
        self.assertEqual(self.driver.execute_script("return catbrowse.typed();"), "")
        self.assertFalse(self.state()["ended"])
        self.assertEqual(self.driver.find_element("id", "search-box").get_attribute("value"),
                         "needle")
        # The last hit is Deep's: Tab past the button, then to each hit in turn; Enter.
        hits = catfind_hits("needle", self.deep)
        self.assertEqual(hits[-1][:2], ("Tools > Archivers > Deep", THIRD[37].replace(
            "\x9a", "Ü")))
        ActionChains(self.driver).send_keys(*[Keys.TAB] * (1 + len(hits)), Keys.ENTER).perform()
        self.expect_hit_replayed(hits[-1], "section 3 scrolled to its end from the keyboard")
        # Keys on the screen are the program's, not the box's.
        self.type("Up")
        self.expect_same("the viewer a line up")
        self.assertEqual(self.driver.find_element("id", "search-box").get_attribute("value"),
                         "needle")


class FromFile(FileAddress, SearchBase, unittest.TestCase):
    pass


class FromHttp(HttpAddress, SearchBase, unittest.TestCase):
    pass


if __name__ == "__main__":
    unittest.main()
