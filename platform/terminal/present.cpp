// platform/present.cpp: turns the difference between the screen and the copy of what the
// terminal last received into bytes.
//
// Every escape sequence and control the program sends to the terminal, once:
//   CSI m             default colours: attribute 07h, the terminal's own "normal"
//   CSI 0m            all attributes off, at the end (and before the scrollback push)
//   CSI 999;999H      cursor to the bottom right corner, however large the terminal
//   CSI 1J            erase from the top left to the cursor: with the corner, the whole
//                     terminal. CSI 2J is never sent: tmux and VTE keep what it clears in their
//                     scrollback, and the program's rows must never reach it.
//   CSI row;col H     cursor move; CSI row H for column 1, CSI H for 1;1 (the CUP defaults)
//   CR, LF, BS        cursor to column 1, one row down, one column left (raw mode: LF adds no
//                     CR). LF is sent only above the terminal's last row, so it never scrolls.
//   CSI n A/B/C/D     cursor n rows up or down, n columns right or left; n left out when 1
//   CSI f;b m         colours: in 256 colours 38;5;n and 48;5;n, else foreground 30-37 or
//   CSI f m, CSI b m  90-97 and background 40-47; when only one of them changes, that one
//   CSI ?25l          cursor hidden
//   CSI ?25h          cursor shown
//   CSI ?7l, ?7h      autowrap off at take-over (writing column 80 must not scroll the
//                     terminal), on again at the end
//   CSI ?2004h, ?2004l  bracketed paste on at take-over, off at the end
//   CSI top;bottom r  scrolling region (DECSTBM) for one scroll, and CSI r to end it
//   CSI n M           delete lines: at the region's top margin, its rows move up n. Not LF
//                     at the bottom margin: tmux keeps the top line of any region that scrolls
//                     up that way in its scrollback, and xterm does for a region at row 1.
//   ESC M, CSI n L    reverse index, insert lines: at the region's top margin, its rows move
//                     down one, or n
//   CSI n X, CSI K    erase n cells from the cursor, or to the end of its row; the cursor
//                     stays. Only blanks are erased, and only in colours the erase gives them.
// The only other control is BEL, one for each bell the console rang. Everything else is the
// UTF-8 of GlyphTable, where 00h-1Fh and 7Fh are pictures too: a file byte 1Bh or 0Ah arrives
// as a glyph, never as a control.
//
// Colours. The basic 16 SGR colours are whatever the terminal's theme makes them: brown and
// yellow come out as dark yellow and yellow, unreadable together, and a light theme swaps black
// and white. So the PC's colours go out as the 256-colour indexes nearest them, which every
// common terminal, tmux and GNU screen show alike. Attribute 07h, light grey on black, is the
// PC's "normal" and goes out as the terminal's own normal, the default colours: the blank
// screen at the end is blank in the user's colours, and an erase makes it.
//
// Order. Cells go out row by row, or one colour at a time (every cell of the backdrop, then of
// the window, then of the shadow) where that saves the colour changes of every row; the cursor
// gets from one cell to the next by the shortest of an absolute move, the relative moves, and
// rewriting the cells between. Each way is first run dry, counting bytes; the cheapest is sent.
//
// Erasing. Most terminals fill the cells an erase clears, and the rows a scroll brings in, with
// the background in force (back-colour erase: xterm, VTE, kitty, alacritty, tmux, the Linux
// console). GNU screen fills them with the default colours unless told otherwise (defbce), so
// under TERM screen* only blanks in default colours are erased, and the rows that scroll in are
// painted whole. A run of blanks that would cost more to write than to erase and step over is
// erased: the trailing blanks of a line of text, the rest of a row.
//
// Scrolling. When a band of rows moved up or down between updates (Down or Up in the menu or
// the viewer, or several of them sent as one), the terminal can move them for a few bytes
// instead of receiving every changed cell again. The band is found from the screens alone, as
// the longest run of rows where the new row y shows what the terminal shows on row y+k (or
// y-k); k is 1, or a count by which whole rows moved unchanged. DECSTBM moves whole rows of
// the terminal, the full width, so rows are compared whole: the backdrop, the frame's sides
// and the shadow move too, and where they are the same in every row of the band the move
// leaves them as they were. Columns beyond 80 of a wider terminal are blank in every row since
// the erase of the last repaint, so they move harmlessly too, and the rows that enter are
// filled in default colours there; a narrower terminal has only the part we know. Where the
// erase takes the background in force, the rows that enter are filled in the colours of most
// of their blanks, and only the cells that differ from the fill are painted. DECSTBM and CSI r
// home the cursor on xterm and leave it on others: afterwards its place is unknown.
// Rows move up by a line deleted at the region's top, never by an index at its bottom, and a
// band that moves up never has row 1 as its top margin: a line that leaves through the top of
// the screen goes into the scrollback of xterm, tmux, GNU screen and the rest. The region is
// reset in the same update, so an update cut short by the buffer never leaves one behind: a
// plan that would not fit is not chosen.
#include "platform/terminal/present.h"

#include "platform/terminal/scroll_plan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace platform {

const std::string_view TakeOverSequence = "\x1b[?7l\x1b[?2004h";
const std::string_view RestoreSequence = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?2004l";

namespace {

constexpr std::string_view DefaultColoursSequence = "\x1b[m";
constexpr std::string_view EraseSequence = "\x1b[m\x1b[r\x1b[999;999H\x1b[1J";
constexpr std::string_view HideCursorSequence = "\x1b[?25l";
constexpr std::string_view ShowCursorSequence = "\x1b[?25h";
constexpr std::string_view BellByte = "\a";
constexpr std::string_view EndRegionSequence = "\x1b[r";
constexpr std::string_view IndexByte = "\n";  // raw mode: no CR is added on the way out
constexpr std::string_view DeleteLineSequence = "\x1b[M";
constexpr std::string_view ReverseIndexSequence = "\x1bM";
constexpr std::string_view EraseRowEndSequence = "\x1b[K";

// The PC numbers colours blue, green, red; SGR numbers them red, green, blue.
constexpr std::array<int, 8> SgrColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour index nearest each PC colour (000000 0000AA 00AA00 00AAAA AA0000 AA00AA
// AA5500 AAAAAA, then 555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF). Brown is 94,
// 875F00, rather than the nearer 130, AF5F00: yellow on it reads 5.4:1 as on the PC, where
// 130 gives 4.4:1.
constexpr std::array<int, 16> IndexedColour = {16,  19, 34, 37, 124, 127, 94,  248,
                                               240, 63, 83, 87, 203, 207, 227, 231};

// The colours in force, as the terminal holds them.
constexpr int Unknown = 0;  // a colour or a cursor coordinate the terminal may hold as it likes
constexpr int DefaultColour = 1;
constexpr int IndexedBase = 1000;  // 1000 + n: index n of 256; below it, the SGR number

constexpr Cell BlankCell = {' ', 0x07};  // what an erase leaves: a space in default colours

// Paint passes one colour at a time are tried up to this many colours.
constexpr int ColourPassCapacity = 16;

enum class Visibility { Unsure, Hidden, Shown };

struct TerminalData {
    ScreenCells cells{};  // what each visible cell shows, unless forgotten
    bool forgotten = true;
    int width = ScreenWidth;  // the part of the screen that fits
    int height = ScreenHeight;
    bool sizeKnown = false;  // a guessed size may exceed the real one: no region is safe then
    bool wider = false;      // columns beyond 80 exist, blank in default colours
    bool scrollingAllowed = true;
    bool backColourErase = true;  // an erase fills in the background in force
    bool inRegion = false;        // a scrolling region of ours is set: moves down could stop at it
    ColourRange colourRange = ColourRange::Indexed256;
    int foreground = Unknown;  // the colours in force
    int background = Unknown;
    int column = Unknown;  // where the next glyph lands
    int row = Unknown;
    Visibility cursor = Visibility::Unsure;
};
TerminalData terminal;

// The caller's buffer. Once a piece does not fit, it and all after it are dropped, with what
// went before it of the same sequence, and the copy is forgotten, as the terminal did not get
// what it shows. Without bytes it only counts.
struct Output {
    char* bytes;
    std::size_t capacity;
    std::size_t length = 0;
    bool overflowed = false;
    std::size_t sequenceStart = 0;
    bool inSequence = false;

    // A sequence put in pieces goes out whole or not at all.
    void BeginSequence() {
        sequenceStart = length;
        inSequence = true;
    }
    void EndSequence() { inSequence = false; }

    void Put(std::string_view piece) {
        if (overflowed) return;
        if (piece.size() > capacity - length) {
            overflowed = true;
            if (inSequence) length = sequenceStart;
            return;
        }
        if (bytes != nullptr) std::copy(piece.begin(), piece.end(), bytes + length);
        length += piece.size();
    }
    void PutNumber(int number) {
        std::array<char, 12> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
        Put({digits.data(), static_cast<std::size_t>(result.ptr - digits.data())});
    }
};

bool IsNormal(std::uint8_t attr) { return (attr & 0x7F) == 0x07; }

int ForegroundOf(std::uint8_t attr) {
    const int colour = attr & 0x0F;
    if (IsNormal(attr)) return DefaultColour;
    if (terminal.colourRange == ColourRange::Indexed256) return IndexedBase + IndexedColour[colour];
    return colour < 8 ? 30 + SgrColour[colour] : 90 + SgrColour[colour - 8];
}
int BackgroundOf(std::uint8_t attr) {
    const int colour = (attr >> 4) & 0x07;
    if (IsNormal(attr)) return DefaultColour;
    if (terminal.colourRange == ColourRange::Indexed256) return IndexedBase + IndexedColour[colour];
    return 40 + SgrColour[colour];
}

std::string_view GlyphOf(const Cell& cell) { return GlyphTable[cell.ch]; }

bool HasColoursInForce(const Cell& cell) {
    return ForegroundOf(cell.attr) == terminal.foreground &&
           BackgroundOf(cell.attr) == terminal.background;
}

std::size_t DigitCount(int number) { return number < 10 ? 1 : 2; }

std::size_t MoveBytes(int column, int row) {
    if (column != 1) return 4 + DigitCount(row) + DigitCount(column);
    return row != 1 ? 3 + DigitCount(row) : 3;
}

// CSI n A, B, C or D, with n left out when it is 1.
std::size_t StepBytes(int count) { return count == 1 ? 3 : 3 + DigitCount(count); }

void PutMove(Output& out, int column, int row) {
    out.BeginSequence();
    out.Put("\x1b[");
    if (row != 1 || column != 1) out.PutNumber(row);
    if (column != 1) {
        out.Put(";");
        out.PutNumber(column);
    }
    out.Put("H");
    out.EndSequence();
    terminal.column = column;
    terminal.row = row;
}

void PutStep(Output& out, int count, std::string_view final) {
    out.BeginSequence();
    out.Put("\x1b[");
    if (count != 1) out.PutNumber(count);
    out.Put(final);
    out.EndSequence();
}

void PutColourParameter(Output& out, int colour, int extended) {
    if (colour >= IndexedBase) {
        out.PutNumber(extended);
        out.Put(";5;");
        out.PutNumber(colour - IndexedBase);
    } else {
        out.PutNumber(colour);
    }
}

void PutColours(Output& out, std::uint8_t attr) {
    const int foreground = ForegroundOf(attr);
    const int background = BackgroundOf(attr);
    const bool newForeground = foreground != terminal.foreground;
    const bool newBackground = background != terminal.background;
    if (!newForeground && !newBackground) return;
    terminal.foreground = foreground;
    terminal.background = background;
    if (foreground == DefaultColour) {  // both are: only 07h is shown in them
        out.Put(DefaultColoursSequence);
        return;
    }
    out.BeginSequence();
    out.Put("\x1b[");
    if (newForeground) PutColourParameter(out, foreground, 38);
    if (newForeground && newBackground) out.Put(";");
    if (newBackground) PutColourParameter(out, background, 48);
    out.Put("m");
    out.EndSequence();
}

// Past the last visible column the cursor is not known: with autowrap off most terminals keep
// it on that column, one wider than 80 moves on. So the next write there begins with a move.
void PutGlyph(Output& out, const Cell& cell, int column) {
    out.Put(GlyphOf(cell));
    terminal.column = column < terminal.width ? column + 1 : Unknown;
}

// A visible cursor sweeping across the terminal flickers, so it is hidden before the first
// jump; glyphs written where it stands only push it along, as typing does.
void HideCursorToMove(Output& out) {
    if (terminal.cursor == Visibility::Hidden) return;
    out.Put(HideCursorSequence);
    terminal.cursor = Visibility::Hidden;
}

// ---------------------------------------------------------------------------------------------
// Getting the cursor to a cell

enum class Vertical : std::uint8_t { Stay, LineFeeds, Down, Up };
enum class Horizontal : std::uint8_t { Stay, Forward, Backspaces, Back, Gap, Return, ReturnGap };

struct Route {
    bool absolute = true;
    Vertical vertical = Vertical::Stay;
    Horizontal horizontal = Horizontal::Stay;
    std::size_t bytes = 0;
};

constexpr std::size_t Never = std::numeric_limits<std::size_t>::max() / 2;

// Rewriting cells from..to-1 of the row costs their glyphs, and works when each is in the
// colours in force: the terminal then shows what the screen holds there, changed or not.
// Never once the bytes pass limit.
std::size_t GapBytes(const ScreenCells& screen, int from, int to, int row, std::size_t limit) {
    std::size_t bytes = 0;
    for (int x = from; x < to; ++x) {
        const Cell& cell = screen[CellIndex(x, row)];
        bytes += GlyphOf(cell).size();
        if (bytes > limit || !HasColoursInForce(cell)) return Never;
    }
    return bytes;
}

// The fewest bytes that get the cursor to (column, row). A line feed goes down only where the
// size is known, so it cannot be the terminal's last row; inside a region of ours the cursor
// leaves its row only by an absolute move.
Route FindRoute(const ScreenCells& screen, int column, int row) {
    Route best{true, Vertical::Stay, Horizontal::Stay, MoveBytes(column, row)};
    if (terminal.row == Unknown || (terminal.inRegion && terminal.row != row)) return best;
    const int down = row - terminal.row;
    Vertical vertical = Vertical::Stay;
    std::size_t verticalBytes = 0;
    if (down > 0 && terminal.sizeKnown && static_cast<std::size_t>(down) <= StepBytes(down)) {
        vertical = Vertical::LineFeeds;
        verticalBytes = static_cast<std::size_t>(down);
    } else if (down != 0) {
        vertical = down > 0 ? Vertical::Down : Vertical::Up;
        verticalBytes = StepBytes(down > 0 ? down : -down);
    }
    const auto consider = [&](Horizontal horizontal, std::size_t bytes) {
        if (verticalBytes + bytes < best.bytes) {
            best = {false, vertical, horizontal, verticalBytes + bytes};
        }
    };
    if (terminal.column != Unknown) {
        const int right = column - terminal.column;
        if (right == 0) {
            consider(Horizontal::Stay, 0);
        } else if (right > 0) {
            consider(Horizontal::Forward, StepBytes(right));
            consider(Horizontal::Gap, GapBytes(screen, terminal.column, column, row, best.bytes));
        } else {
            consider(Horizontal::Backspaces, static_cast<std::size_t>(-right));
            consider(Horizontal::Back, StepBytes(-right));
        }
    }
    if (column == 1) {
        consider(Horizontal::Return, 1);
    } else {
        consider(Horizontal::Return, 1 + StepBytes(column - 1));
        consider(Horizontal::ReturnGap, 1 + GapBytes(screen, 1, column, row, best.bytes));
    }
    return best;
}

void PutGap(Output& out, const ScreenCells& screen, int from, int to, int row) {
    for (int x = from; x < to; ++x) {
        const int index = CellIndex(x, row);
        PutGlyph(out, screen[index], x);
        terminal.cells[index] = screen[index];
    }
}

void PutRoute(Output& out, const ScreenCells& screen, const Route& route, int column, int row) {
    if (route.absolute) {
        PutMove(out, column, row);
        return;
    }
    const int down = row - terminal.row;
    if (route.vertical == Vertical::LineFeeds) {
        for (int k = 0; k < down; ++k) out.Put(IndexByte);
    } else if (route.vertical != Vertical::Stay) {
        PutStep(out, down > 0 ? down : -down, down > 0 ? "B" : "A");
    }
    terminal.row = row;
    const int right = column - terminal.column;
    switch (route.horizontal) {
        case Horizontal::Stay:
            break;
        case Horizontal::Forward:
            PutStep(out, right, "C");
            break;
        case Horizontal::Backspaces:
            for (int k = 0; k < -right; ++k) out.Put("\b");
            break;
        case Horizontal::Back:
            PutStep(out, -right, "D");
            break;
        case Horizontal::Gap:
            PutGap(out, screen, terminal.column, column, row);
            break;
        case Horizontal::Return:
            out.Put("\r");
            if (column > 1) PutStep(out, column - 1, "C");
            break;
        case Horizontal::ReturnGap:
            out.Put("\r");
            PutGap(out, screen, 1, column, row);
            break;
    }
    terminal.column = column;
}

void ReachCell(Output& out, const ScreenCells& screen, int column, int row) {
    if (terminal.column == column && terminal.row == row) {
        // After an erase the cursor may be showing in the cell the paint starts from.
        if (terminal.cursor == Visibility::Unsure) HideCursorToMove(out);
        return;
    }
    const Route route = FindRoute(screen, column, row);
    if (route.absolute || route.vertical != Vertical::Stay || route.horizontal != Horizontal::Gap) {
        HideCursorToMove(out);
    }
    PutRoute(out, screen, route, column, row);
}

// ---------------------------------------------------------------------------------------------
// Painting

void PaintCell(Output& out, const ScreenCells& screen, int column, int row) {
    const int index = CellIndex(column, row);
    ReachCell(out, screen, column, row);
    PutColours(out, screen[index].attr);
    PutGlyph(out, screen[index], column);
    terminal.cells[index] = screen[index];
}

bool IsBlank(const Cell& cell) { return GlyphClass[cell.ch] == GlyphClass[' ']; }

// The blanks of one look from (column, row) on, as far as an erase of them is worth it: to the
// last of them that has to be sent (every one, with repaint). toRowEnd: they reach the row's
// end, past which the terminal has no columns (a wider one's stay blank in default colours,
// and a terminal that tells no size may be wider).
struct BlankRun {
    int length = 0;
    bool toRowEnd = false;
};

BlankRun FindBlankRun(const ScreenCells& screen, int column, int row, bool repaint) {
    const Cell& first = screen[CellIndex(column, row)];
    if (!IsBlank(first) || (!terminal.backColourErase && !IsNormal(first.attr))) return {};
    int last = column;
    int end = column;
    while (end < terminal.width) {
        const int index = CellIndex(end + 1, row);
        if (!IsBlank(screen[index]) || (screen[index].attr & 0x7F) != (first.attr & 0x7F)) break;
        ++end;
        if (repaint || !LookSame(screen[index], terminal.cells[index])) last = end;
    }
    return {last - column + 1, end == terminal.width && terminal.sizeKnown && !terminal.wider};
}

// Erases the blanks from (column, row) when that costs less than writing them; a run that
// stops short of the row's end is stepped over afterwards, which CSI n C does at worst. Gives
// the cells it took care of, 0 when they are to be written.
int EraseBlanks(Output& out, const ScreenCells& screen, int column, int row, bool repaint) {
    const BlankRun run = FindBlankRun(screen, column, row, repaint);
    const bool toRowEnd = run.toRowEnd && run.length > static_cast<int>(EraseRowEndSequence.size());
    const std::size_t eraseBytes = 3 + DigitCount(run.length);
    if (!toRowEnd && (run.length < 2 ||
                      eraseBytes + StepBytes(run.length) >= static_cast<std::size_t>(run.length))) {
        return 0;
    }
    const Cell cell = screen[CellIndex(column, row)];
    ReachCell(out, screen, column, row);
    PutColours(out, cell.attr);
    const int covered = toRowEnd ? terminal.width - column + 1 : run.length;
    if (toRowEnd) {
        out.Put(EraseRowEndSequence);
    } else {
        PutStep(out, run.length, "X");
    }
    std::fill_n(terminal.cells.begin() + CellIndex(column, row), covered, Cell{' ', cell.attr});
    return covered;
}

// Cell (column, row) and what an erase may take with it: gives the cells painted.
int PaintFrom(Output& out, const ScreenCells& screen, int column, int row, bool repaint) {
    const int erased = EraseBlanks(out, screen, column, row, repaint);
    if (erased > 0) return erased;
    PaintCell(out, screen, column, row);
    return 1;
}

void PaintRow(Output& out, const ScreenCells& screen, int row, bool repaint) {
    for (int column = 1; column <= terminal.width;) {
        const int index = CellIndex(column, row);
        if (repaint || !LookSame(screen[index], terminal.cells[index])) {
            column += PaintFrom(out, screen, column, row, repaint);
        } else {
            ++column;
        }
    }
}

void PaintByRows(Output& out, const ScreenCells& screen) {
    for (int row = 1; row <= terminal.height; ++row) PaintRow(out, screen, row, false);
}

// The looks (attributes without blink) of the cells that differ, the one in the colours in
// force first, then in the order they come; none when there are more than fit.
struct Looks {
    int count = 0;
    std::array<std::uint8_t, ColourPassCapacity> attrs{};
};

Looks FindLooks(const ScreenCells& screen) {
    Looks looks;
    std::array<bool, 128> seen{};
    for (int row = 1; row <= terminal.height; ++row) {
        for (int column = 1; column <= terminal.width; ++column) {
            const int index = CellIndex(column, row);
            const auto look = static_cast<std::uint8_t>(screen[index].attr & 0x7F);
            if (seen[look] || LookSame(screen[index], terminal.cells[index])) continue;
            if (looks.count == ColourPassCapacity) return {};
            seen[look] = true;
            looks.attrs[looks.count++] = look;
        }
    }
    const auto inForce =
        std::find_if(looks.attrs.begin(), looks.attrs.begin() + looks.count, [](std::uint8_t attr) {
            return HasColoursInForce({' ', attr});
        });
    if (inForce != looks.attrs.begin() + looks.count) {
        std::rotate(looks.attrs.begin(), inForce, inForce + 1);
    }
    return looks;
}

void PaintByColours(Output& out, const ScreenCells& screen) {
    const Looks looks = FindLooks(screen);
    if (looks.count == 0) return PaintByRows(out, screen);
    for (int k = 0; k < looks.count; ++k) {
        for (int row = 1; row <= terminal.height; ++row) {
            for (int column = 1; column <= terminal.width;) {
                const int index = CellIndex(column, row);
                if ((screen[index].attr & 0x7F) == looks.attrs[k] &&
                    !LookSame(screen[index], terminal.cells[index])) {
                    column += PaintFrom(out, screen, column, row, false);
                } else {
                    ++column;
                }
            }
        }
    }
}

void PlaceCursor(Output& out, const ScreenCells& screen, const PresentCursor& cursor) {
    const bool shown = !cursor.hidden && cursor.column >= 1 && cursor.column <= terminal.width &&
                       cursor.row >= 1 && cursor.row <= terminal.height;
    if (!shown) {
        if (terminal.cursor != Visibility::Hidden) out.Put(HideCursorSequence);
        terminal.cursor = Visibility::Hidden;
        return;
    }
    if (terminal.column != cursor.column || terminal.row != cursor.row) {
        PutRoute(out, screen, FindRoute(screen, cursor.column, cursor.row), cursor.column,
                 cursor.row);
    }
    if (terminal.cursor != Visibility::Shown) out.Put(ShowCursorSequence);
    terminal.cursor = Visibility::Shown;
}

// The whole terminal blank in default colours, its region whole, the cursor's place unknown.
void EraseTerminal(Output& out) {
    HideCursorToMove(out);
    out.Put(EraseSequence);
    terminal.cells.fill(BlankCell);
    terminal.foreground = DefaultColour;
    terminal.background = DefaultColour;
    terminal.column = Unknown;
    terminal.row = Unknown;
    terminal.inRegion = false;
}

// ---------------------------------------------------------------------------------------------
// Scrolling

// The colours the rows that enter are filled with. known false: the terminal may fill them
// otherwise, and every cell of them is painted.
struct Fill {
    std::uint8_t attr;
    bool known;
};

// Beyond column 80 the fill stays, and there only default colours match the erase. Elsewhere,
// with back-colour erase, the look of most of the blanks that enter, so that they cost nothing;
// without, the first cell's colours, which its paint needs anyway.
Fill ChooseFill(const ScreenCells& screen, const ScrollPlan& plan) {
    if (terminal.wider) return {BlankCell.attr, true};
    const EnteringRows rows = RowsEntering(plan);
    const std::uint8_t first = screen[CellIndex(1, rows.first)].attr;
    if (!terminal.backColourErase) return {first, IsNormal(first)};
    std::array<int, 128> blanks{};
    for (int row = rows.first; row <= rows.last; ++row) {
        for (int column = 1; column <= terminal.width; ++column) {
            const Cell& cell = screen[CellIndex(column, row)];
            if (IsBlank(cell)) ++blanks[cell.attr & 0x7Fu];
        }
    }
    const auto most = std::max_element(blanks.begin(), blanks.end());
    if (*most == 0) return {first, true};
    return {static_cast<std::uint8_t>(most - blanks.begin()), true};
}

// Either leaves the cursor in (1, top): the left margin is column 1.
void PutLineMove(Output& out, const ScrollPlan& plan) {
    if (plan.count == 1) {
        out.Put(plan.up ? DeleteLineSequence : ReverseIndexSequence);
    } else {
        PutStep(out, plan.count, plan.up ? "M" : "L");
    }
}

void ScrollRows(Output& out, const ScreenCells& screen, const ScrollPlan& plan) {
    HideCursorToMove(out);  // DECSTBM may take it home
    out.BeginSequence();
    out.Put("\x1b[");
    out.PutNumber(plan.top);
    out.Put(";");
    out.PutNumber(plan.bottom);
    out.Put("r");
    out.EndSequence();
    terminal.inRegion = true;
    PutMove(out, 1, plan.top);
    const Fill fill = ChooseFill(screen, plan);
    PutColours(out, fill.attr);
    PutLineMove(out, plan);
    ShiftRows(terminal.cells, plan);
    const EnteringRows rows = RowsEntering(plan);
    std::fill(terminal.cells.begin() + CellIndex(1, rows.first),
              terminal.cells.begin() + CellIndex(1, rows.last + 1), Cell{' ', fill.attr});
    for (int row = rows.first; row <= rows.last; ++row) PaintRow(out, screen, row, !fill.known);
    out.Put(EndRegionSequence);
    terminal.inRegion = false;
    terminal.column = Unknown;
    terminal.row = Unknown;
}

// ---------------------------------------------------------------------------------------------
// Choosing how to send an update

struct UpdatePlan {
    ScrollPlan scroll;
    bool erase = false;  // erase the terminal first; always after it was forgotten
    bool byColours = false;
};

void Update(Output& out, const ScreenCells& screen, const PresentCursor& cursor, int bells,
            const UpdatePlan& plan) {
    if (terminal.forgotten) terminal.cursor = Visibility::Unsure;
    if (terminal.forgotten || plan.erase) {
        EraseTerminal(out);
    } else if (plan.scroll.top != 0) {
        ScrollRows(out, screen, plan.scroll);
    }
    if (plan.byColours) {
        PaintByColours(out, screen);
    } else {
        PaintByRows(out, screen);
    }
    PlaceCursor(out, screen, cursor);
    for (int bell = 0; bell < std::min(bells, BellCapacity); ++bell) out.Put(BellByte);
    terminal.forgotten = out.overflowed;
}

std::size_t MeasureUpdate(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          const UpdatePlan& plan) {
    const TerminalData saved = terminal;
    Output counter{nullptr, std::numeric_limits<std::size_t>::max()};
    Update(counter, screen, cursor, bells, plan);
    terminal = saved;
    return counter.length;
}

// The scrolls worth measuring in one direction: bands that moved by one row, exactly or but
// for a few cells, and bands that moved unchanged by the likeliest other counts. Gives how
// many it put into plans.
constexpr std::size_t ScrollCandidateCapacity = 4;

int FindScrollCandidates(const ScreenCells& screen, bool up, ScrollPlan* plans) {
    int found = 0;
    const auto add = [&](const ScrollPlan& plan) {
        if (plan.top != 0 && std::find(plans, plans + found, plan) == plans + found) {
            plans[found++] = plan;
        }
    };
    const int width = terminal.width;
    const int height = terminal.height;
    add(FindBand(screen, terminal.cells, width, height, up, 1, 0));
    add(FindBand(screen, terminal.cells, width, height, up, 1, width / 4));
    for (const int count : FindLikelyCounts(screen, terminal.cells, width, height, up)) {
        if (count != 0) add(FindBand(screen, terminal.cells, width, height, up, count, 0));
    }
    return found;
}

// The plan that sends the fewest bytes; on a tie the simpler one. Bands that match but for a
// few cells are tried too: a row may change as well as move. A scroll costs its region, move,
// line move and reset (13 bytes) and the cells of the rows that enter, so changes that cost no
// more than 13 bytes and a row are sent as they are without a search: a scroll could save
// them a few bytes at most.
UpdatePlan ChoosePlan(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                      std::size_t capacity) {
    UpdatePlan best;
    std::size_t bestBytes = MeasureUpdate(screen, cursor, bells, best);
    if (!terminal.forgotten && bestBytes <= 13 + static_cast<std::size_t>(terminal.width)) {
        return best;
    }
    const auto consider = [&](const UpdatePlan& plan) {
        const std::size_t bytes = MeasureUpdate(screen, cursor, bells, plan);
        if (bytes < bestBytes && bytes <= capacity) {
            best = plan;
            bestBytes = bytes;
        }
    };
    std::array<ScrollPlan, 2 * ScrollCandidateCapacity> scrolls{};
    int scrollCount = 0;
    if (!terminal.forgotten && terminal.scrollingAllowed && terminal.sizeKnown) {
        scrollCount = FindScrollCandidates(screen, true, scrolls.data());
        scrollCount += FindScrollCandidates(screen, false, scrolls.data() + scrollCount);
    }
    for (const bool byColours : {false, true}) {
        if (byColours) consider({{}, false, true});
        if (terminal.forgotten) continue;
        consider({{}, true, byColours});
        for (int k = 0; k < scrollCount; ++k) consider({scrolls[k], false, byColours});
    }
    return best;
}

}  // namespace

std::size_t RenderChanges(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          char* out, std::size_t capacity) {
    const UpdatePlan plan = ChoosePlan(screen, cursor, bells, capacity);
    Output output{out, capacity};
    Update(output, screen, cursor, bells, plan);
    return output.length;
}

void ForgetTerminal() { terminal.forgotten = true; }

void SetTerminalSize(int width, int height) {
    const bool known = width > 0 && height > 0;
    terminal.sizeKnown = known;
    terminal.wider = known && width > ScreenWidth;
    const int fitWidth = known ? std::min(width, ScreenWidth) : ScreenWidth;
    const int fitHeight = known ? std::min(height, ScreenHeight) : ScreenHeight;
    if (fitWidth == terminal.width && fitHeight == terminal.height) return;
    terminal.width = fitWidth;
    terminal.height = fitHeight;
    terminal.forgotten = true;
}

ColourRange ChooseColourRange(std::string_view term) {
    const auto startsWith = [term](std::string_view prefix) {
        return term.substr(0, prefix.size()) == prefix;
    };
    const bool isVt = startsWith("vt") && term.size() > 2 && term[2] >= '0' && term[2] <= '9';
    if (term == "linux" || startsWith("linux-") || isVt || term == "dumb") {
        return ColourRange::Basic16;
    }
    return ColourRange::Indexed256;
}

void SetColourRange(ColourRange range) {
    if (range == terminal.colourRange) return;
    terminal.colourRange = range;
    terminal.forgotten = true;
}

void AllowTerminalScrolling(bool allowed) { terminal.scrollingAllowed = allowed; }

bool ChooseBackColourErase(std::string_view term) { return term.substr(0, 6) != "screen"; }

void SetBackColourErase(bool fills) { terminal.backColourErase = fills; }

std::size_t PushIntoScrollback(int rows, char* out, std::size_t capacity) {
    Output output{out, capacity};
    output.Put("\x1b[0m");  // a terminal with back-colour erase fills new lines in these
    for (int row = 0; row < std::min(rows, ScrollbackPushCapacity); ++row) output.Put(IndexByte);
    return output.length;
}

}  // namespace platform
