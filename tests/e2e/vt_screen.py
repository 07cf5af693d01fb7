"""tests/e2e/vt_screen.py: the small terminal the pty harness feeds every program's output to.

A grid of 80x25 cells, each a character and the pen it was drawn with, that knows cursor moves,
erases, scroll regions, line insert and delete, REP, SGR (the basic colours, 256 colours and
direct colours, and the attributes) and the DEC line-drawing set: enough of a terminal to tell
what a program drew, so that the benchmark can count the cells an update changed, the glyphs
sent to change them, and check where a session went (the menu scrolled, the viewer opened on
the text, Esc brought the menu back). Checked against tmux on the benchmarked programs.

It also answers as xterm does when asked: the status report CSI 5n with CSI 0n, the cursor
report CSI 6n with CSI row;col R, both queued in `answers` at the point of the stream where the
request stood, for whoever holds the pty to write back.

Standard library only; nothing here reads or writes a terminal.
"""

WIDTH = 80  # the pty's size, and this screen's
HEIGHT = 25

# SGR numbers that turn an attribute on, and those that turn attributes off.
_SGR_ON = {1: 1, 2: 2, 3: 4, 4: 8, 5: 16, 7: 32, 8: 64, 9: 128}
_SGR_OFF = {21: 1, 22: 1 | 2, 23: 4, 24: 8, 25: 16, 27: 32, 28: 64, 29: 128}
# The DEC special graphics set, as ncurses and slang draw lines after ESC ( 0.
_DEC_GRAPHICS = dict(zip("`afgjklmnqtuvwx~", "◆▒°±┘┐┌└┼─├┤┴┬│·"))
_DEFAULT_PEN = (None, None, 0)  # foreground, background, attribute bits


class Screen:
    """An 80x25 grid of cells (character, pen) fed with the programs' output. Knows cursor
    moves, erases, scroll regions, REP, the line operations ncurses and slang use, SGR colours
    and attributes, and the line-drawing set; enough to tell what changed on the screen."""

    def __init__(self):
        self.rows = [self._blank_row(_DEFAULT_PEN) for _ in range(HEIGHT)]
        self.row = self.col = 0
        self.top, self.bottom = 0, HEIGHT - 1
        self.autowrap = True
        self.pending_wrap = False
        self.pen = _DEFAULT_PEN
        self.graphics = False  # G0 holds the line-drawing set
        self.last_char = " "
        self.saved = (0, 0, _DEFAULT_PEN)
        self.state = "text"
        self.params = ""
        self.utf8 = bytearray()
        self.glyphs = 0  # printable characters received, REP repeats included
        self.answers = bytearray()  # what the terminal sends back, not yet taken

    @staticmethod
    def _blank_row(pen):
        return [(" ", pen)] * WIDTH

    def _erase_pen(self):
        # xterm-256color has bce: an erased cell takes the background in force, nothing else.
        return (None, self.pen[1], 0)

    def text(self, row):
        return "".join(ch for ch, _pen in self.rows[row])

    def dump(self):
        return "\n".join(self.text(r).rstrip() for r in range(HEIGHT))

    def contains(self, words):
        return any(words in self.text(r) for r in range(HEIGHT))

    def snapshot(self):
        return [row[:] for row in self.rows]

    def changed_cells(self, before):
        return sum(a != b for old, new in zip(before, self.rows) for a, b in zip(old, new))

    def floor_bytes(self):
        """The UTF-8 bytes of the 2000 characters shown: what drawing this picture on a
        cleared terminal costs without a single escape sequence."""
        return sum(len(ch.encode("utf-8")) for row in self.rows for ch, _pen in row)

    def _scroll_up(self, n=1):
        for _ in range(n):
            del self.rows[self.top]
            self.rows.insert(self.bottom, self._blank_row(self._erase_pen()))

    def _scroll_down(self, n=1):
        for _ in range(n):
            del self.rows[self.bottom]
            self.rows.insert(self.top, self._blank_row(self._erase_pen()))

    def _line_feed(self):
        if self.row == self.bottom:
            self._scroll_up()
        elif self.row < HEIGHT - 1:
            self.row += 1

    def _put(self, ch):
        self.glyphs += 1
        if self.graphics:
            ch = _DEC_GRAPHICS.get(ch, ch)
        if self.pending_wrap and self.autowrap:
            self.col = 0
            self._line_feed()
        self.pending_wrap = False
        self.rows[self.row][self.col] = (ch, self.pen)
        self.last_char = ch
        if self.col < WIDTH - 1:
            self.col += 1
        else:
            self.pending_wrap = True

    def feed(self, data):
        for byte in data:
            self._byte(byte)

    def _byte(self, b):
        if self.state == "esc":
            self._escape(b)
            return
        if self.state == "csi":
            if 0x40 <= b <= 0x7E:
                self.state = "text"
                self._csi(self.params, chr(b))
            else:
                self.params += chr(b)
            return
        if self.state == "osc":
            if b in (0x07, 0x9C):
                self.state = "text"
            elif b == 0x1B:
                self.state = "osc_esc"
            return
        if self.state == "osc_esc":
            self.state = "text"
            return
        if self.state in ("g0", "g1"):
            if self.state == "g0":
                self.graphics = chr(b) == "0"
            self.state = "text"
            return
        if b == 0x1B:
            self.state = "esc"
            self.utf8.clear()
        elif b < 0x20 or b == 0x7F:
            self._control(b)
        elif b < 0x80:
            self._put(chr(b))
        else:
            self.utf8.append(b)
            lead = self.utf8[0]
            need = 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4
            if len(self.utf8) >= need:
                self._put(self.utf8.decode("utf-8", "replace"))
                self.utf8.clear()

    def _control(self, b):
        if b == 0x0D:
            self.col, self.pending_wrap = 0, False
        elif b in (0x0A, 0x0B, 0x0C):
            self._line_feed()
        elif b == 0x08:
            self.col, self.pending_wrap = max(0, self.col - 1), False
        elif b == 0x09:
            self.col = min(WIDTH - 1, (self.col // 8 + 1) * 8)

    def _escape(self, b):
        c = chr(b)
        self.state = "text"
        if c == "[":
            self.state, self.params = "csi", ""
        elif c == "]":
            self.state = "osc"
        elif c == "(":
            self.state = "g0"
        elif c in ")*+":
            self.state = "g1"
        elif c == "M":  # reverse index
            if self.row == self.top:
                self._scroll_down()
            elif self.row > 0:
                self.row -= 1
        elif c == "D":
            self._line_feed()
        elif c == "E":
            self.col = 0
            self._line_feed()
        elif c == "7":
            self.saved = (self.row, self.col, self.pen)
        elif c == "8":
            self.row, self.col, self.pen = self.saved
        elif c == "c":
            glyphs, answers = self.glyphs, self.answers
            self.__init__()
            self.glyphs, self.answers = glyphs, answers

    def _sgr(self, params):
        fields = [int(p) if p.isdigit() else 0 for p in params.replace(":", ";").split(";")]
        fg, bg, bits = self.pen
        i = 0
        while i < len(fields):
            code = fields[i]
            if code == 0:
                fg, bg, bits = _DEFAULT_PEN
            elif code in _SGR_ON:
                bits |= _SGR_ON[code]
            elif code in _SGR_OFF:
                bits &= ~_SGR_OFF[code]
            elif 30 <= code <= 37 or 90 <= code <= 97:
                fg = code
            elif code == 39:
                fg = None
            elif 40 <= code <= 47 or 100 <= code <= 107:
                bg = code
            elif code == 49:
                bg = None
            elif code in (38, 48) and i + 1 < len(fields):
                width = 3 if fields[i + 1] == 5 else 5
                colour = tuple(fields[i:i + width])
                fg, bg = (colour, bg) if code == 38 else (fg, colour)
                i += width - 1
            i += 1
        self.pen = (fg, bg, bits)

    def take_answers(self):
        """The answers to the requests fed so far, once: the bytes to write to the program."""
        answers = bytes(self.answers)
        self.answers.clear()
        return answers

    def _csi(self, params, final):
        private = params[:1] in ("?", ">", "=")
        fields = [int(p) if p.isdigit() else 0 for p in params.lstrip("?>=").split(";")]
        n = fields[0] or 1
        if final == "m" and not private:
            self._sgr(params)
            return
        if final == "n" and not private:  # draws nothing, moves nothing
            if fields[0] == 5:
                self.answers += b"\x1b[0n"
            elif fields[0] == 6:
                self.answers += b"\x1b[%d;%dR" % (self.row + 1, self.col + 1)
            return
        self.pending_wrap = False
        if private:
            if final in "hl" and 7 in fields:
                self.autowrap = final == "h"
            return
        if final in "Hf":
            row = fields[0] or 1
            col = (fields[1] if len(fields) > 1 else 0) or 1
            self.row, self.col = min(row, HEIGHT) - 1, min(col, WIDTH) - 1
        elif final == "A":
            self.row = max(0, self.row - n)
        elif final in "Be":
            self.row = min(HEIGHT - 1, self.row + n)
        elif final in "Ca":
            self.col = min(WIDTH - 1, self.col + n)
        elif final == "D":
            self.col = max(0, self.col - n)
        elif final in "G`":
            self.col = min(WIDTH, n) - 1
        elif final == "d":
            self.row = min(HEIGHT, n) - 1
        elif final == "J":
            blank = (" ", self._erase_pen())
            mode = fields[0]
            if mode == 0:
                self.rows[self.row][self.col:] = [blank] * (WIDTH - self.col)
                for r in range(self.row + 1, HEIGHT):
                    self.rows[r] = [blank] * WIDTH
            elif mode == 1:
                self.rows[self.row][: self.col + 1] = [blank] * (self.col + 1)
                for r in range(self.row):
                    self.rows[r] = [blank] * WIDTH
            else:
                self.rows = [[blank] * WIDTH for _ in range(HEIGHT)]
        elif final == "K":
            blank = (" ", self._erase_pen())
            mode = fields[0]
            line = self.rows[self.row]
            if mode == 0:
                line[self.col:] = [blank] * (WIDTH - self.col)
            elif mode == 1:
                line[: self.col + 1] = [blank] * (self.col + 1)
            else:
                self.rows[self.row] = [blank] * WIDTH
        elif final == "X":
            end = min(WIDTH, self.col + n)
            self.rows[self.row][self.col:end] = [(" ", self._erase_pen())] * (end - self.col)
        elif final == "b":  # REP: the last glyph n more times
            for _ in range(n):
                self._put(self.last_char)
        elif final == "r":
            top = fields[0] or 1
            bottom = min((fields[1] if len(fields) > 1 else 0) or HEIGHT, HEIGHT)
            if top < bottom:  # xterm leaves the region as it was, and the cursor, otherwise
                self.top, self.bottom = top - 1, bottom - 1
                self.row = self.col = 0
        elif final == "S":
            self._scroll_up(n)
        elif final == "T":
            self._scroll_down(n)
        elif final in "LM" and self.top <= self.row <= self.bottom:
            # The rows from the cursor's to the region's bottom move; the cursor goes to the
            # first column, as on the VT100 and xterm. Outside the region nothing happens.
            saved_top = self.top
            self.top = self.row
            self.col = 0
            if final == "L":
                self._scroll_down(n)
            else:
                self._scroll_up(n)
            self.top = saved_top
        elif final == "P":
            line = self.rows[self.row]
            del line[self.col:self.col + n]
            line.extend([(" ", self._erase_pen())] * (WIDTH - len(line)))
        elif final == "@":
            line = self.rows[self.row]
            for _ in range(n):
                line.insert(self.col, (" ", self._erase_pen()))
            del line[WIDTH:]


def glyph_count(data):
    """Printable characters in a stream, outside escape sequences (REP counts once)."""
    screen = Screen()
    screen.feed(data)
    return screen.glyphs
