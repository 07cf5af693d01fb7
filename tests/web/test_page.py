#!/usr/bin/env python3
"""catbrowse's web page in a real browser: Debian's chromium, headless, driven through
chromium-driver by Selenium. Every screen of a walk through the sample is the same in the page
as in catbrowse under tmux, cell for cell: the characters from #screen's text, the colours from
the computed styles read back as the PC's palette. Then what only the page has: keys that do
nothing, clicks, the wheel and the on-screen keys, the address's fragment as a link and Back,
the end and starting again, an empty menu and an error stop. All of it from file:// and from a
local HTTP server on 127.0.0.1, with no error in the page's console.

    CATBROWSE_WEB_PAGE=build-web/page CATBROWSE_BINARY=build/app/catbrowse \\
        /usr/bin/python3 tests/web/test_page.py

Needs chromium, chromedriver and Selenium for this python (Debian: chromium, chromium-driver,
python3-selenium) and skips without them, or without the built page and program.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from fixture import BINARY, EXAMPLES, HEIGHT, WAIT_SECONDS, WIDTH, dos, pc_colours  # noqa: E402
from tmux_terminal import TerminalTimeout, TmuxTerminal  # noqa: E402

try:
    import chromium
    from selenium import webdriver
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
    from selenium.webdriver.common.keys import Keys
except ImportError:
    webdriver = None

PAGE = os.environ.get("CATBROWSE_WEB_PAGE") and os.path.abspath(os.environ["CATBROWSE_WEB_PAGE"])
MAKE_PAGE = os.path.join(HERE, "..", "..", "platform", "web", "make_page.py")
MISSING = [name for name in ("chromium", "chromedriver", "tmux") if shutil.which(name) is None]
if webdriver is None:
    MISSING.append("selenium (python3-selenium)")

# The VGA palette: PC colour n is PALETTE[n].
PALETTE = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
           (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
           (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
           (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]

# Keys by tmux's name, and Selenium's for each.
PAGE_KEYS = {} if webdriver is None else {
    "Up": Keys.ARROW_UP, "Down": Keys.ARROW_DOWN, "Enter": Keys.ENTER, "Space": Keys.SPACE,
    "Escape": Keys.ESCAPE, "F10": Keys.F10}
# The fragment's letter for each.
LETTERS = {"Up": "U", "Down": "D", "Enter": "E", "Space": "S", "Escape": "X", "F10": "F"}

# Reads #screen: for each row, its spans as [text, colour, background].
READ_SCREEN = """
return Array.from(document.querySelectorAll('#screen .row')).map(row =>
    Array.from(row.childNodes).map(node => node.nodeType === Node.TEXT_NODE
        ? [node.textContent, '', '']
        : [node.textContent, getComputedStyle(node).color, getComputedStyle(node).backgroundColor]));
"""


def rgb(css):
    """(r, g, b) of a computed colour "rgb(170, 85, 0)"."""
    inside = css[css.index("(") + 1:css.index(")")]
    return tuple(int(float(part)) for part in inside.split(",")[:3])


def blanks_without_colour(picture):
    """A blank shows no foreground: the terminal may paint one with its background alone."""
    return [[(char, None if char in " \u00a0" else fg, bg) for char, fg, bg in row]
            for row in picture]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """python's http.server for one folder, on 127.0.0.1 and a free port; ended by its id."""

    def __init__(self, folder):
        self.port = free_port()
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(self.port)],
            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = WAIT_SECONDS
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                deadline -= 0.05
                if deadline < 0 or self.process.poll() is not None:
                    self.close()
                    raise RuntimeError("the HTTP server did not start")
                time.sleep(0.05)

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.port, name)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def start_browser(profile):
    driver = chromium.start_chromium(profile, console=True)
    driver.set_script_timeout(WAIT_SECONDS)
    return driver


def sample_catalogue(folder):
    """A small catalogue for what the sample lacks: an empty menu under top item 2, a leaf
    whose topic file is missing under top item 1, and a bell in the topic beside it."""
    with open(os.path.join(folder, "katalog.txt"), "wb") as f:
        f.write(dos("Leaves", "Empty", "=010000", "Present#here", "Missing#nofile",
                    "=020000", "="))
    with open(os.path.join(folder, "here.txt"), "wb") as f:
        f.write(dos("=1=", b"Present text, a bell \x07 in it", "=2=", "Missing's slot", "="))


class PageHarness:
    """A browser and a terminal side by side, for a page reached as self.address(name)
    (file:// or http://) in cls.pages, which make_pages writes."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="catbrowse-web-")
        cls.pages = os.path.join(cls.scratch, "pages")
        try:
            cls.make_pages()
        except BaseException:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise
        cls.serve()
        cls.driver = start_browser(os.path.join(cls.scratch, "profile"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.unserve()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.term = TmuxTerminal()
        self.addCleanup(self.term.close)
        self.driver.get("about:blank")
        self.driver.get_log("browser")  # what an earlier test left

    def tearDown(self):
        errors = [entry for entry in self.driver.get_log("browser")
                  if entry["level"] in ("SEVERE", "WARNING")]
        self.assertEqual(errors, [], "the page's console")

    # The two sides -----------------------------------------------------------------------

    def open(self, page="sample", fragment=""):
        self.driver.get("about:blank")
        self.driver.get(self.address(page + "/index.html") + fragment)
        self.settle(fragment[len("#k="):])
        self.screen = self.driver.find_element("id", "screen")

    def run_terminal(self, folder=EXAMPLES, shows="╔"):
        self.term.run(BINARY, cwd=folder)
        self.term.wait_for_text(shows)

    def settle(self, typed=None):
        """Until the program has been handed the keys typed (as letters; self.typed unless
        given), waits for the next with none queued and the address shows them, or has
        ended. The browser hands a page its input events in their order, but may run a
        script before the last of them."""
        if typed is not None:
            self.typed = typed
        self.driver.execute_async_script(
            "const [want, done] = arguments;"
            "(function poll() {"
            "    if (catbrowse.typed() === want || catbrowse.state().ended) catbrowse.idle().then(done);"
            "    else setTimeout(poll, 10);"
            "})();", self.typed)

    def type(self, *names):
        """The same keys into the page and into the terminal."""
        ActionChains(self.driver).send_keys_to_element(
            self.screen, *[PAGE_KEYS[name] for name in names]).perform()
        if names:
            self.term.send_keys(*names)
        self.settle(self.typed + "".join(LETTERS[name] for name in names))

    def page_picture(self):
        picture = []
        for y, runs in enumerate(self.driver.execute_script(READ_SCREEN)):
            row = []
            for text, colour, background in runs:
                if colour == "":  # a row not drawn yet: the start's blanks
                    row += [(char, None, None) for char in text]
                    continue
                attr = PALETTE.index(rgb(colour)) | PALETTE.index(rgb(background)) << 4
                fg, bg = pc_colours(attr)
                row += [(char, fg, bg) for char in text]
            self.assertEqual(len(row), WIDTH, "row %d of #screen" % (y + 1))
            picture.append(row)
        self.assertEqual(len(picture), HEIGHT)
        return picture

    def expect_same(self, what):
        """The terminal comes to show exactly what the page shows."""
        picture = blanks_without_colour(self.page_picture())
        try:
            self.term.wait_until(lambda: blanks_without_colour(self.term.picture()) == picture,
                                 what=what)
        except TerminalTimeout as timeout:
            got = blanks_without_colour(self.term.picture())
            wrong = ["(%d, %d): page %r, terminal %r" % (x + 1, y + 1, picture[y][x], got[y][x])
                     for y in range(HEIGHT) for x in range(WIDTH) if picture[y][x] != got[y][x]]
            self.fail("%s: %d cells differ, the first:\n  %s\n%s"
                      % (what, len(wrong), "\n  ".join(wrong[:10]), timeout))

    def state(self):
        return self.driver.execute_script("return catbrowse.state();")

    def fragment(self):
        url = self.driver.current_url
        return url[url.index("#"):] if "#" in url else ""

    def row_text(self, y):
        return self.driver.execute_script(
            "return document.querySelectorAll('#screen .row')[arguments[0]].textContent;", y - 1)


@unittest.skipIf(MISSING, "not installed: %s" % " ".join(MISSING))
@unittest.skipUnless(PAGE and BINARY, "set CATBROWSE_WEB_PAGE to the built page and "
                                      "CATBROWSE_BINARY to the built catbrowse")
class PageBase(PageHarness):
    """The tests, for the sample's page and make_page.py's pages of small catalogues."""

    @classmethod
    def make_pages(cls):
        shutil.copytree(PAGE, os.path.join(cls.pages, "sample"))
        small = os.path.join(cls.scratch, "small")
        os.mkdir(small)
        sample_catalogue(small)
        cls.empty = os.path.join(cls.scratch, "empty")
        os.mkdir(cls.empty)
        for name, folder in (("small", small), ("empty", cls.empty)):
            subprocess.run([sys.executable, MAKE_PAGE, "--program",
                            os.path.join(PAGE, "catbrowse.js"), "--catalogue", folder,
                            "--output", os.path.join(cls.pages, name)], check=True)
        cls.small = small

    def test_a_walk_through_the_sample_is_the_same_screen_for_screen(self):
        self.open()
        self.run_terminal()
        self.expect_same("the first menu")
        steps = [
            (["Enter"], "the second-level menu under top item 1"),
            (["Down", "Down", "Space"], "the viewer: section 3 of t01"),
            (["Down"] * 40, "the viewer at its last line"),
            (["Up"] * 40, "the viewer back at its first line"),
            (["Escape", "Escape"], "the first menu again"),
            (["Down", "Enter"], "the second level under top item 2"),
            (["Down", "Enter"], "the third-level menu"),
            (["Down"] * 5 + ["Enter"], "section 6 of t0202, 106 lines"),
            (["Down"] * 90, "t0202 section 6 at its last line"),
            (["Escape", "Escape", "Escape"], "the first menu from the third level"),
            (["Up", "Down"] * 2 + ["Down"] * 8, "the bar on the last top item"),
        ]
        for keys, what in steps:
            with self.subTest(what):
                self.type(*keys)
                self.expect_same(what)
                self.assertEqual(self.fragment(), "#k=" + self.typed)
        self.type("F10")
        self.term.wait_for_exit()
        self.expect_same("the blank screen F10 leaves")
        self.assertEqual(self.state(), {"ended": True, "exitCode": 0, "errorStop": False})
        ended = self.driver.find_element("id", "ended")
        self.assertTrue(ended.is_displayed())
        self.driver.find_element("id", "start-again").click()
        self.driver.execute_async_script(
            "const done = arguments[0];"
            "(function poll() { catbrowse.state().ended ? setTimeout(poll, 10) : done(); })();")
        self.settle("")
        self.assertFalse(ended.is_displayed())
        self.run_terminal()
        self.expect_same("the first menu after starting again")
        self.assertEqual(self.fragment(), "#k=")
        self.driver.back()  # the end again, replayed
        self.settle(self.typed)
        self.driver.execute_async_script(
            "const done = arguments[0];"
            "(function poll() { catbrowse.state().ended ? done() : setTimeout(poll, 10); })();")
        self.assertTrue(ended.is_displayed())

    def test_esc_in_the_first_menu_ends_the_program(self):
        self.open()
        self.type("Escape")
        self.assertEqual(self.state(), {"ended": True, "exitCode": 0, "errorStop": False})
        self.assertEqual({self.row_text(y) for y in range(1, HEIGHT + 1)}, {" " * WIDTH})
        ActionChains(self.driver).send_keys_to_element(self.screen, Keys.ENTER).perform()
        self.settle()
        self.assertEqual(self.driver.execute_script("return catbrowse.typed();"), "X")
        self.assertEqual(self.fragment(), "#k=X")

    def test_keys_the_program_does_not_take_do_nothing(self):
        self.open()
        self.run_terminal()
        self.type("Enter")
        before = self.page_picture()
        # Letters whose codes are the arrows' scan codes, other arrows and function keys; then
        # a key the program takes, which comes to it after them.
        ActionChains(self.driver).send_keys_to_element(
            self.screen, "a", "D", "H", "P", "1", Keys.ARROW_LEFT, Keys.PAGE_DOWN, Keys.HOME,
            Keys.F1, Keys.BACKSPACE, Keys.DELETE, Keys.TAB).perform()
        self.settle()
        self.assertEqual(self.page_picture(), before)
        self.screen.click()  # Tab moved the focus away: the screen takes it back
        self.type("Down")
        self.expect_same("the bar on item 2 after the keys that did nothing")
        self.assertEqual(self.fragment(), "#k=ED")

    def click_cell(self, column, row, letters=""):
        """A click on cell (column, row) of the page, which types letters."""
        element = self.driver.find_elements("css selector", "#screen .row")[row - 1]
        box = element.rect
        x = (column - 0.5) * box["width"] / WIDTH - box["width"] / 2
        ActionChains(self.driver).move_to_element_with_offset(element, int(x), 0).click().perform()
        self.settle(self.typed + letters)

    def test_a_click_on_a_menu_item_chooses_it(self):
        self.open()
        self.run_terminal()
        self.click_cell(30, 6, "DDDE")  # the fourth top item: the vi editor
        self.term.send_keys("Down", "Down", "Down", "Enter")
        self.expect_same("the second level under top item 4")
        self.assertEqual(self.fragment(), "#k=DDDE")
        self.click_cell(20, 4, "DE")  # its second item, a leaf
        self.term.send_keys("Down", "Enter")
        self.expect_same("its second topic")
        self.click_cell(20, 6)  # in the viewer a click does nothing
        self.type("Escape")
        self.click_cell(20, 15)  # below the last item: nothing
        self.click_cell(5, 4)  # beside the window: nothing
        self.click_cell(11, 3, "E")  # the bar's own item
        self.term.send_keys("Enter")
        self.expect_same("the first topic under top item 4")
        self.assertEqual(self.fragment(), "#k=DDDEDEXE")

    def test_the_wheel_and_the_touch_keys_scroll_the_viewer(self):
        self.open()
        self.run_terminal()
        self.type("Enter", "Enter")
        for delta, key in ((120, "Down"), (120, "Down"), (-120, "Up")):
            ActionChains(self.driver).scroll_from_origin(
                ScrollOrigin.from_element(self.screen), 0, delta).perform()
            self.settle(self.typed + LETTERS[key])
            self.term.send_keys(key)
            self.expect_same("the viewer after a wheel step of %d" % delta)
        self.assertEqual(self.fragment(), "#k=EEDDU")
        # A swipe up by three rows and a bit: the next three lines; down by one: back one.
        row = self.driver.find_elements("css selector", "#screen .row")[9].rect
        x, y, height = row["x"] + 200, row["y"] + row["height"] / 2, row["height"]
        for moves, letters in (([-height * 3.5], "DDD"), ([height * 0.5, height * 0.6], "U")):
            self.touch("touchStart", x, y)
            travelled = 0
            for move in moves:
                travelled += move
                self.touch("touchMove", x, y + travelled)
            self.touch("touchEnd", x, y + travelled)
            self.settle(self.typed + letters)
            self.term.send_keys(*[{"D": "Down", "U": "Up"}[letter] for letter in letters])
            self.expect_same("the viewer after a swipe giving %s" % letters)
        self.driver.execute_script("document.body.classList.add('touch');")
        names = {"Down": "ArrowDown", "Escape": "Escape", "Enter": "Enter", "F10": "F10"}
        for key in ("Down", "Down", "Escape", "Down", "Enter", "Escape", "F10"):
            self.driver.find_element(
                "css selector", "#touch-keys button[data-key='%s']" % names[key]).click()
            self.settle(self.typed + LETTERS[key])
            self.term.send_keys(key)
        self.term.wait_for_exit()
        self.expect_same("the end through the touch keys")

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": kind, "touchPoints": points})

    def test_the_fragment_reopens_the_screen_and_back_returns_to_the_last(self):
        self.open()
        self.run_terminal()
        self.type("Down", "Enter", "Down", "Enter")
        self.type("Up")  # the bar on the first item already: the same screen, the same entry
        link = self.driver.current_url
        self.assertTrue(link.endswith("#k=DEDEU"), link)
        self.open(fragment="#k=DEDEU")
        self.expect_same("the third-level menu from a link")
        self.type("Down")
        self.type("Enter")
        self.expect_same("a topic under the third level")
        self.driver.back()
        self.settle("DEDEUD")
        self.term.send_keys("Escape", "Down")
        self.expect_same("the third-level menu after Back, its bar where it was")
        self.assertEqual(self.fragment(), "#k=DEDEUD")
        self.driver.back()  # the entry of the link itself
        self.settle("DEDEU")
        self.term.send_keys("Up")
        self.expect_same("the link's screen after Back")
        self.driver.forward()
        self.settle("DEDEUD")
        self.term.send_keys("Down")
        self.expect_same("the bar moved again after Forward")

    def test_start_feeds_its_keys_from_the_first_menu(self):
        self.open(fragment="#k=EE")
        self.run_terminal()
        self.driver.execute_async_script(
            "catbrowse.start(arguments[0]).then(arguments[1]);", "DEDDE")
        self.settle("DEDDE")
        self.term.send_keys("Down", "Enter", "Down", "Down", "Enter")
        self.expect_same("the third-level menu from start()")
        self.assertEqual(self.fragment(), "#k=DEDDE")

    def test_an_empty_menu_and_an_error_stop(self):
        self.open("small")
        self.run_terminal(self.small)
        self.type("Down", "Enter")
        self.expect_same("an empty menu")
        self.type("Up", "Down", "Escape")
        self.expect_same("the first menu after the empty one")
        # The bell: a short flash of the screen, as many as the terminal rang.
        self.driver.execute_script(
            "window.flashes = 0;"
            "new MutationObserver(() => {"
            "    if (document.getElementById('screen').classList.contains('bell')) ++flashes;"
            "}).observe(document.getElementById('screen'), {attributes: true});")
        self.type("Enter", "Enter")
        self.expect_same("a topic with a bell in it")
        self.term.wait_until(self.term.bell_flag, what="the terminal's bell")
        self.assertEqual(self.driver.execute_script("return flashes;"), 1)
        self.type("Escape", "Escape")
        self.type("Enter", "Down", "Enter")
        self.term.wait_for_exit()
        self.assertEqual(self.term.pane_dead_status(), 2)
        self.expect_same("the error stop's line")
        self.assertEqual(self.state(), {"ended": True, "exitCode": 2, "errorStop": True})
        self.assertIn("code 2", self.driver.find_element("id", "ended-message").text)

    def test_without_a_catalogue_the_line_stands_alone(self):
        self.open("empty")
        self.run_terminal(self.empty, shows="Runtime error")
        self.term.wait_for_exit()
        self.assertEqual(self.term.pane_dead_status(), 2)
        self.expect_same("the error stop before anything is drawn")
        self.assertEqual(self.row_text(1).rstrip(), "Runtime error 002 at 0001:0002.")
        self.assertEqual(self.state(), {"ended": True, "exitCode": 2, "errorStop": True})

    def test_a_page_without_search_data_shows_no_search(self):
        # make_page.py writes no search-data.js: no box that can never find anything, and no
        # request for the missing file (its error would be in the console).
        self.open()
        self.assertFalse(self.driver.find_element("id", "search").is_displayed())
        self.assertEqual(self.driver.execute_script(
            "return performance.getEntriesByType('resource')"
            ".filter(e => e.name.endsWith('search-data.js')).length;"), 0)

    def test_the_screen_is_text_in_runs_of_one_look(self):
        self.open()
        cursor = self.driver.find_element("id", "cursor")
        self.assertFalse(cursor.is_displayed(), "the program hides the cursor")
        runs = self.driver.execute_script(READ_SCREEN)
        self.assertEqual(len(runs), HEIGHT)
        # Row 3: backdrop, frame, the bar's item, the rest of the row inside the frame, frame,
        # shadow, backdrop.
        self.assertEqual([len(text) for text, _, _ in runs[2]], [9, 1, 59, 1, 2, 8])
        selected = self.driver.execute_script(
            "const range = document.createRange();"
            "range.selectNodeContents(document.querySelectorAll('#screen .row')[2]);"
            "getSelection().removeAllRanges(); getSelection().addRange(range);"
            "return getSelection().toString();")
        self.assertIn("║Using catbrowse: keys and screens", selected)
        heights = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#screen .row span'),"
            " s => [s.getBoundingClientRect().top, s.getBoundingClientRect().bottom]);")
        rows = sorted({top for top, _ in heights})
        self.assertEqual(len(rows), HEIGHT)
        for upper, lower in zip(rows, rows[1:]):
            bottoms = {bottom for top, bottom in heights if top == upper}
            self.assertEqual(bottoms, {lower}, "a gap or an overlap between rows")


class FileAddress:
    """The pages opened from disk."""

    def address(self, name):
        return "file://" + os.path.join(self.pages, name)

    @classmethod
    def serve(cls):
        pass

    @classmethod
    def unserve(cls):
        pass


class HttpAddress:
    """The pages from an HTTP server of the test's own on 127.0.0.1."""

    server = None

    def address(self, name):
        return self.server.url(name)

    @classmethod
    def serve(cls):
        cls.server = Server(cls.pages)

    @classmethod
    def unserve(cls):
        if cls.server is not None:
            cls.server.close()


class FromFile(FileAddress, PageBase, unittest.TestCase):
    pass


class FromHttp(HttpAddress, PageBase, unittest.TestCase):
    pass


if __name__ == "__main__":
    unittest.main()
