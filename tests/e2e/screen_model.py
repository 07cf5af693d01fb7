"""tests/e2e/screen_model.py: a small model of what catbrowse's console shows, to compare with a
real terminal cell by cell: the backdrop, the frame, the shadow, and text written by the
console's rules, where every byte but 07h, 08h, 0Ah and 0Dh is a code page 437 glyph.

    menu = Menu([b"Office", b"Tools"])   # the top menu of a catalogue with these two items
    menu.down()                          # the bar on item 2
    term.wait_for_picture(menu.picture(), "the bar on Tools")

A Console is the 80x25 cells and the write rules; a Menu and a Viewer are the program's two
screens on one, as the keys move them. A picture is rows of (glyph, fg, bg), the colours as
tmux shows them, as TmuxTerminal.picture gives them.
"""

from fixture import HEIGHT, WIDTH, pc_colours

_LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(byte):
    """The code page 437 picture of a byte; 00h is a blank."""
    if byte < 0x20:
        return _LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


class Console:
    """80x25 cells of (byte, attribute), a cursor and the console's write rules."""

    def __init__(self):
        self.cells = [[(0x20, 0x07)] * WIDTH for _ in range(HEIGHT)]
        self.x, self.y = 1, 1
        self.attr = 0x07
        self.bells = 0

    def colours(self, fg, bg):
        self.attr = (bg & 7) << 4 | (fg & 15)

    def move(self, x, y):
        if 1 <= x <= WIDTH and 1 <= y <= HEIGHT:
            self.x, self.y = x, y

    def write(self, data):
        for byte in data:
            if byte == 0x07:
                self.bells += 1
            elif byte == 0x08:
                self.x = max(self.x - 1, 1)
            elif byte == 0x0A:
                self.y = min(self.y + 1, HEIGHT)
            elif byte == 0x0D:
                self.x = 1
            elif self.x <= WIDTH:  # past column 80 everything is dropped
                self.cells[self.y - 1][self.x - 1] = (byte, self.attr)
                self.x += 1

    def backdrop(self):
        self.cells = [[(0xB0, 0x02)] * WIDTH for _ in range(HEIGHT)]

    def window(self, x1, y1, x2, y2):
        """A yellow on blue double frame, blank inside, and its dark grey shadow."""
        self.colours(14, 1)
        inner = x2 - x1 - 1
        self.move(x1, y1)
        self.write(b"\xc9" + b"\xcd" * inner + b"\xbb")
        for y in range(y1 + 1, y2):
            self.move(x1, y)
            self.write(b"\xba" + b" " * inner + b"\xba")
        self.move(x1, y2)
        self.write(b"\xc8" + b"\xcd" * inner + b"\xbc")
        shaded = [(x, y2 + 1) for x in range(x1 + 2, x2 + 3)]
        shaded += [(x, y) for x in (x2 + 1, x2 + 2) for y in range(y1 + 1, y2 + 2)]
        for x, y in shaded:
            if 1 <= x <= WIDTH and 1 <= y <= HEIGHT:
                self.cells[y - 1][x - 1] = (self.cells[y - 1][x - 1][0], 0x08)

    def picture(self):
        """What tmux should show: rows of (glyph, fg, bg) in tmux's colour numbers. A blank
        shows no foreground (None), as TmuxTerminal reads it."""
        picture = []
        for row in self.cells:
            cells = []
            for ch, attr in row:
                fg, bg = pc_colours(attr)
                cells.append((glyph(ch), None if glyph(ch) == " " else fg, bg))
            picture.append(cells)
        return picture


def item_text(line):
    """What a menu shows of a catalogue line: up to the '#', of its first 255 bytes."""
    return line[:255].split(b"#", 1)[0]


class Menu:
    """The menu screen of a list of catalogue lines, as the bar moves. A lazy one paints only
    when its picture is asked for, from scratch: right only for lines without 07h, 08h, 0Ah."""
    ROWS = 18

    def __init__(self, lines, lazy=False):
        self.display = [item_text(line)[:59].ljust(59) for line in lines]
        self.first, self.selected = 1, 1
        self.lazy = lazy
        if not lazy:
            self.paint()

    def paint(self):
        self.console = Console()
        self.console.backdrop()
        self.console.window(10, 2, 70, 21)
        self.draw()

    def picture(self):
        if self.lazy:
            self.paint()
        return self.console.picture()

    def entry(self, n):
        return self.display[n - 1] if n <= len(self.display) else b""

    def draw(self):
        c = self.console
        c.colours(14, 1)
        for row in range(self.ROWS):
            c.move(11, 3 + row)
            c.write(self.entry(self.first + row))
        c.colours(14, 6)
        c.move(11, 3 + self.selected - self.first)
        c.write(self.entry(self.selected))

    def down(self):
        if self.selected < len(self.display):
            if self.selected == self.first + self.ROWS - 1:
                self.first += 1
            self.selected += 1
            if not self.lazy:
                self.draw()

    def up(self):
        if self.selected > 1:
            if self.selected == self.first:
                self.first -= 1
            self.selected -= 1
            if not self.lazy:
                self.draw()


class Viewer:
    """The viewer screen of a section's lines, as it scrolls; lazy as a Menu may be."""
    ROWS = 21

    def __init__(self, lines, lazy=False):
        self.lines = [b"  " + line[:255][:70].ljust(70) for line in lines]
        self.rows = min(len(lines), self.ROWS)
        self.top = 1
        self.lazy = lazy
        if not lazy:
            self.paint()

    def paint(self):
        self.console = Console()
        self.console.backdrop()
        self.console.window(1, 1, 77, self.rows + 2)
        self.draw()

    def picture(self):
        if self.lazy:
            self.paint()
        return self.console.picture()

    def draw(self):
        c = self.console
        c.colours(14, 1)
        for row in range(self.rows):
            c.move(2, 2 + row)
            c.write(self.lines[self.top - 1 + row])

    def down(self):
        if self.top + self.rows - 1 < len(self.lines):
            self.top += 1
            if not self.lazy:
                self.draw()

    def up(self):
        if self.top > 1:
            self.top -= 1
            if not self.lazy:
                self.draw()
