// platform/present.cpp: turns the difference between the screen and the copy of what the
// terminal last received into bytes.
//
// Every escape sequence the program sends to the terminal, once:
//   CSI 0m            all attributes off: opens a repaint, and ends the program
//   CSI H             cursor home, after the reset
//   CSI 2J            clear the whole terminal, so cells beyond 80x25 are blank
//   CSI row;col H     cursor move; CSI row H for column 1, CSI H for 1;1 (the CUP defaults)
//   CSI f;b m         colours: foreground 30-37 or 90-97, background 40-47; when only one of
//   CSI f m, CSI b m  them changes, that one alone
//   CSI ?25l          cursor hidden
//   CSI ?25h          cursor shown
//   CSI ?7l           autowrap off, at take-over: writing column 80 must not scroll the terminal
//   CSI ?7h           autowrap on again, at the end
// The only other control is BEL, one for each bell the console rang. Everything else is the
// UTF-8 of GlyphTable, where 00h-1Fh and 7Fh are pictures too: a file byte 1Bh arrives as a
// glyph, never as the start of a sequence.
#include "platform/present.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace platform {

const std::string_view TakeOverSequence = "\x1b[?7l";
const std::string_view RestoreSequence = "\x1b[0m\x1b[?7h\x1b[?25h";

namespace {

constexpr std::string_view ClearSequence = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view HideCursorSequence = "\x1b[?25l";
constexpr std::string_view ShowCursorSequence = "\x1b[?25h";
constexpr std::string_view BellByte = "\a";

// The PC numbers colours blue, green, red; SGR numbers them red, green, blue.
constexpr std::array<int, 8> SgrColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int Unknown = 0;  // a colour or a cursor coordinate the terminal may hold as it likes

enum class Visibility { Unsure, Hidden, Shown };

struct TerminalData {
    ScreenCells cells{};  // what each visible cell shows, unless forgotten
    bool forgotten = true;
    int width = ScreenWidth;  // the part of the screen that fits
    int height = ScreenHeight;
    int foreground = Unknown;  // the SGR numbers in force
    int background = Unknown;
    int column = Unknown;  // where the next glyph lands
    int row = Unknown;
    Visibility cursor = Visibility::Unsure;
};
TerminalData terminal;

// The caller's buffer. Once a piece does not fit, it and all after it are dropped, and the
// copy is forgotten, as the terminal did not get what it shows.
struct Output {
    char* bytes;
    std::size_t capacity;
    std::size_t length = 0;
    bool overflowed = false;

    void Put(std::string_view piece) {
        if (overflowed || piece.size() > capacity - length) {
            overflowed = true;
            return;
        }
        std::copy(piece.begin(), piece.end(), bytes + length);
        length += piece.size();
    }
    void PutNumber(int number) {
        std::array<char, 12> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
        Put({digits.data(), static_cast<std::size_t>(result.ptr - digits.data())});
    }
};

int ForegroundOf(std::uint8_t attr) {
    const int colour = attr & 0x0F;
    return colour < 8 ? 30 + SgrColour[colour] : 90 + SgrColour[colour - 8];
}
int BackgroundOf(std::uint8_t attr) { return 40 + SgrColour[(attr >> 4) & 0x07]; }

std::string_view GlyphOf(const Cell& cell) { return GlyphTable[cell.ch]; }

// Blink is not shown, and 00h looks like 20h: such a change leaves the terminal as it is.
bool LookSame(const Cell& a, const Cell& b) {
    return (a.attr & 0x7F) == (b.attr & 0x7F) && GlyphOf(a) == GlyphOf(b);
}

bool HasColoursInForce(const Cell& cell) {
    return ForegroundOf(cell.attr) == terminal.foreground &&
           BackgroundOf(cell.attr) == terminal.background;
}

std::size_t DigitCount(int number) { return number < 10 ? 1 : 2; }

std::size_t MoveBytes(int column, int row) {
    if (column != 1) return 4 + DigitCount(row) + DigitCount(column);
    return row != 1 ? 3 + DigitCount(row) : 3;
}

void PutMove(Output& out, int column, int row) {
    out.Put("\x1b[");
    if (row != 1 || column != 1) out.PutNumber(row);
    if (column != 1) {
        out.Put(";");
        out.PutNumber(column);
    }
    out.Put("H");
    terminal.column = column;
    terminal.row = row;
}

void PutColours(Output& out, std::uint8_t attr) {
    const int foreground = ForegroundOf(attr);
    const int background = BackgroundOf(attr);
    const bool newForeground = foreground != terminal.foreground;
    const bool newBackground = background != terminal.background;
    if (!newForeground && !newBackground) return;
    out.Put("\x1b[");
    if (newForeground) out.PutNumber(foreground);
    if (newForeground && newBackground) out.Put(";");
    if (newBackground) out.PutNumber(background);
    out.Put("m");
    terminal.foreground = foreground;
    terminal.background = background;
}

// Past the last visible column the cursor is not known: with autowrap off most terminals keep
// it on that column, one wider than 80 moves on. So the next write there begins with a move.
void PutGlyph(Output& out, const Cell& cell, int column) {
    out.Put(GlyphOf(cell));
    terminal.column = column < terminal.width ? column + 1 : Unknown;
}

// Rewriting the unchanged cells up to the column is cheaper than a move when they are few,
// narrow and in the colours in force; they were skipped, so they show what the screen holds.
bool IsGapCheaperThanMove(const ScreenCells& screen, int column, int row) {
    if (terminal.row != row || terminal.column == Unknown || terminal.column >= column) {
        return false;
    }
    const std::size_t moveBytes = MoveBytes(column, row);
    std::size_t gapBytes = 0;
    for (int x = terminal.column; x < column; ++x) {
        const Cell& cell = screen[CellIndex(x, row)];
        gapBytes += GlyphOf(cell).size();
        if (gapBytes >= moveBytes || !HasColoursInForce(cell)) return false;
    }
    return true;
}

// A visible cursor sweeping across the terminal flickers, so it is hidden before the first
// jump; glyphs written where it stands only push it along, as typing does.
void HideCursorToMove(Output& out) {
    if (terminal.cursor == Visibility::Hidden) return;
    out.Put(HideCursorSequence);
    terminal.cursor = Visibility::Hidden;
}

void ReachCell(Output& out, const ScreenCells& screen, int column, int row) {
    if (terminal.column == column && terminal.row == row) {
        // After a reset the cursor may be showing in the home cell the paint starts from.
        if (terminal.cursor == Visibility::Unsure) HideCursorToMove(out);
        return;
    }
    if (IsGapCheaperThanMove(screen, column, row)) {
        for (int x = terminal.column; x < column; ++x) {
            PutGlyph(out, screen[CellIndex(x, row)], x);
        }
        return;
    }
    HideCursorToMove(out);
    PutMove(out, column, row);
}

void PaintRow(Output& out, const ScreenCells& screen, int row, bool repaint) {
    for (int column = 1; column <= terminal.width; ++column) {
        const int index = CellIndex(column, row);
        const Cell& cell = screen[index];
        if (!repaint && LookSame(cell, terminal.cells[index])) continue;
        ReachCell(out, screen, column, row);
        PutColours(out, cell.attr);
        PutGlyph(out, cell, column);
        terminal.cells[index] = cell;
    }
}

void PlaceCursor(Output& out, const PresentCursor& cursor) {
    const bool shown = !cursor.hidden && cursor.column >= 1 && cursor.column <= terminal.width &&
                       cursor.row >= 1 && cursor.row <= terminal.height;
    if (!shown) {
        if (terminal.cursor != Visibility::Hidden) out.Put(HideCursorSequence);
        terminal.cursor = Visibility::Hidden;
        return;
    }
    if (terminal.column != cursor.column || terminal.row != cursor.row) {
        PutMove(out, cursor.column, cursor.row);
    }
    if (terminal.cursor != Visibility::Shown) out.Put(ShowCursorSequence);
    terminal.cursor = Visibility::Shown;
}

}  // namespace

std::size_t RenderChanges(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          char* out, std::size_t capacity) {
    Output output{out, capacity};
    const bool repaint = terminal.forgotten;
    if (repaint) {
        output.Put(ClearSequence);
        terminal.foreground = Unknown;
        terminal.background = Unknown;
        terminal.column = 1;
        terminal.row = 1;
        terminal.cursor = Visibility::Unsure;
    }
    for (int row = 1; row <= terminal.height; ++row) PaintRow(output, screen, row, repaint);
    PlaceCursor(output, cursor);
    for (int bell = 0; bell < std::min(bells, BellCapacity); ++bell) output.Put(BellByte);
    terminal.forgotten = output.overflowed;
    return output.length;
}

void ForgetTerminal() { terminal.forgotten = true; }

void SetTerminalSize(int width, int height) {
    const bool known = width > 0 && height > 0;
    const int fitWidth = known ? std::min(width, ScreenWidth) : ScreenWidth;
    const int fitHeight = known ? std::min(height, ScreenHeight) : ScreenHeight;
    if (fitWidth == terminal.width && fitHeight == terminal.height) return;
    terminal.width = fitWidth;
    terminal.height = fitHeight;
    terminal.forgotten = true;
}

}  // namespace platform
