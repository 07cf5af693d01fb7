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
//   CSI top;bottom r  scrolling region (DECSTBM) for one scroll step, and CSI r to end it
//   LF                index: at the region's bottom margin, its rows move up one
//   ESC M             reverse index: at the region's top margin, its rows move down one
// The only other controls are BEL, one for each bell the console rang, and the LF above.
// Everything else is the UTF-8 of GlyphTable, where 00h-1Fh and 7Fh are pictures too: a file
// byte 1Bh or 0Ah arrives as a glyph, never as a control.
//
// Scrolling. When a band of rows moved up or down by one between updates (Down or Up in the
// menu or the viewer), the terminal can move them for a few bytes instead of receiving every
// changed cell again. The band is found from the screens alone, as the longest run of rows
// where the new row y shows what the terminal shows on row y+1 (or y-1). DECSTBM moves whole
// rows of the terminal, the full width, so rows are compared whole: the backdrop, the frame's
// sides and the shadow move too, and where they are the same in every row of the band the
// move leaves them as they were. Columns beyond 80 of a wider terminal are blank in every row
// since the clear of the last repaint, so they move harmlessly too; a narrower terminal has
// only the part we know. The row that scrolls in is blank. Back-colour erase would fill it in
// the background in force, but GNU screen does no such thing unless told to (defbce off), and
// it would fill columns beyond 80 too: so the new row is filled in default colours where the
// terminal may be wider, and is repainted cell by cell everywhere, whatever the fill. DECSTBM
// and CSI r home the cursor on xterm and leave it on others: afterwards its place is unknown.
// Every plan is first run dry, counting bytes, and the terminal is asked to scroll only when
// that sends fewer bytes than painting the changes alone. The region is reset in the same
// update, so an update cut short by the buffer never leaves one behind: a plan that would not
// fit is not chosen.
#include "platform/present.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace platform {

const std::string_view TakeOverSequence = "\x1b[?7l";
const std::string_view RestoreSequence = "\x1b[0m\x1b[?7h\x1b[?25h";

namespace {

constexpr std::string_view ClearSequence = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view ResetColoursSequence = "\x1b[0m";
constexpr std::string_view HideCursorSequence = "\x1b[?25l";
constexpr std::string_view ShowCursorSequence = "\x1b[?25h";
constexpr std::string_view BellByte = "\a";
constexpr std::string_view EndRegionSequence = "\x1b[r";
constexpr std::string_view IndexByte = "\n";  // raw mode: no CR is added on the way out
constexpr std::string_view ReverseIndexSequence = "\x1bM";

// The PC numbers colours blue, green, red; SGR numbers them red, green, blue.
constexpr std::array<int, 8> SgrColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int Unknown = 0;  // a colour or a cursor coordinate the terminal may hold as it likes

enum class Visibility { Unsure, Hidden, Shown };

struct TerminalData {
    ScreenCells cells{};  // what each visible cell shows, unless forgotten
    bool forgotten = true;
    int width = ScreenWidth;  // the part of the screen that fits
    int height = ScreenHeight;
    bool sizeKnown = false;  // a guessed size may exceed the real one: no region is safe then
    bool wider = false;      // columns beyond 80 exist, blank in default colours
    bool scrollingAllowed = true;
    int foreground = Unknown;  // the SGR numbers in force
    int background = Unknown;
    int column = Unknown;  // where the next glyph lands
    int row = Unknown;
    Visibility cursor = Visibility::Unsure;
};
TerminalData terminal;

// The caller's buffer. Once a piece does not fit, it and all after it are dropped, and the
// copy is forgotten, as the terminal did not get what it shows. Without bytes it only counts.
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
        if (bytes != nullptr) std::copy(piece.begin(), piece.end(), bytes + length);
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

// A scroll step: the terminal's rows top..bottom move one row up, and a blank row enters at
// the bottom, or one row down, and it enters at the top. top 0 is no scroll.
struct ScrollPlan {
    int top = 0;
    int bottom = 0;
    bool up = true;
    friend bool operator==(const ScrollPlan&, const ScrollPlan&) = default;
};

// The cells of the part that fits where screen row `row` differs from what the terminal shows
// on row `from`; counting stops once past limit.
int CountDifferences(const ScreenCells& screen, int row, int from, int limit) {
    int count = 0;
    for (int column = 1; column <= terminal.width && count <= limit; ++column) {
        const int index = CellIndex(column, row);
        if (!LookSame(screen[index], terminal.cells[index + (from - row) * ScreenWidth])) ++count;
    }
    return count;
}

// The longest run of rows that the terminal shows one row further down (up: they are to move
// up) or further up, each but for at most slack cells, and the row that enters beside it.
ScrollPlan FindBand(const ScreenCells& screen, bool up, int slack) {
    const int first = up ? 1 : 2;
    const int last = up ? terminal.height - 1 : terminal.height;
    const int offset = up ? 1 : -1;
    ScrollPlan best;
    int bestLength = 0;
    int runStart = 0;
    for (int row = first; row <= last + 1; ++row) {
        if (row <= last && CountDifferences(screen, row, row + offset, slack) <= slack) {
            if (runStart == 0) runStart = row;
            continue;
        }
        if (runStart != 0 && row - runStart > bestLength) {
            bestLength = row - runStart;
            best = up ? ScrollPlan{runStart, row, true} : ScrollPlan{runStart - 1, row - 1, false};
        }
        runStart = 0;
    }
    return best;
}

// What the terminal does to its rows, done to the copy. The row that entered holds stale cells
// until the repaint that follows.
void ShiftCopy(const ScrollPlan& plan) {
    const auto rowStart = [](int row) { return terminal.cells.begin() + CellIndex(1, row); };
    if (plan.up) {
        std::copy(rowStart(plan.top + 1), rowStart(plan.bottom + 1), rowStart(plan.top));
    } else {
        std::copy_backward(rowStart(plan.top), rowStart(plan.bottom), rowStart(plan.bottom + 1));
    }
}

void ScrollRows(Output& out, const ScreenCells& screen, const ScrollPlan& plan) {
    HideCursorToMove(out);  // DECSTBM may take it home
    out.Put("\x1b[");
    out.PutNumber(plan.top);
    out.Put(";");
    out.PutNumber(plan.bottom);
    out.Put("r");
    const int entering = plan.up ? plan.bottom : plan.top;
    PutMove(out, 1, entering);
    // The fill: beyond column 80 it stays, and there only default colours match the clear.
    // Within the part that fits every cell is painted below, so there any fill will do, and
    // the first cell's colours cost nothing.
    if (terminal.wider) {
        out.Put(ResetColoursSequence);
        terminal.foreground = Unknown;
        terminal.background = Unknown;
    } else {
        PutColours(out, screen[CellIndex(1, entering)].attr);
    }
    out.Put(plan.up ? IndexByte : ReverseIndexSequence);  // the cursor stays in (1, entering)
    ShiftCopy(plan);
    PaintRow(out, screen, entering, true);
    out.Put(EndRegionSequence);
    terminal.column = Unknown;
    terminal.row = Unknown;
}

void Update(Output& out, const ScreenCells& screen, const PresentCursor& cursor, int bells,
            const ScrollPlan& plan) {
    const bool repaint = terminal.forgotten;
    if (repaint) {
        out.Put(ClearSequence);
        terminal.foreground = Unknown;
        terminal.background = Unknown;
        terminal.column = 1;
        terminal.row = 1;
        terminal.cursor = Visibility::Unsure;
    } else if (plan.top != 0) {
        ScrollRows(out, screen, plan);
    }
    for (int row = 1; row <= terminal.height; ++row) PaintRow(out, screen, row, repaint);
    PlaceCursor(out, cursor);
    for (int bell = 0; bell < std::min(bells, BellCapacity); ++bell) out.Put(BellByte);
    terminal.forgotten = out.overflowed;
}

std::size_t MeasureUpdate(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          const ScrollPlan& plan) {
    const TerminalData saved = terminal;
    Output counter{nullptr, std::numeric_limits<std::size_t>::max()};
    Update(counter, screen, cursor, bells, plan);
    terminal = saved;
    return counter.length;
}

// The scroll that sends the fewest bytes, if one sends fewer than the changes alone. Bands that
// match but for a few cells are tried too: a row may change as well as move. No scroll costs
// less than its region, move, index and reset (13 bytes) and one whole row, so changes that
// cost no more are sent as they are without a search.
ScrollPlan ChooseScroll(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                        std::size_t capacity) {
    ScrollPlan best;
    if (terminal.forgotten || !terminal.scrollingAllowed || !terminal.sizeKnown) return best;
    std::size_t bestBytes = MeasureUpdate(screen, cursor, bells, best);
    if (bestBytes <= 13 + static_cast<std::size_t>(terminal.width)) return best;
    for (const bool up : {true, false}) {
        ScrollPlan tried;
        for (const int slack : {0, terminal.width / 4}) {
            const ScrollPlan plan = FindBand(screen, up, slack);
            if (plan.top == 0 || plan == tried) continue;
            tried = plan;
            const std::size_t bytes = MeasureUpdate(screen, cursor, bells, plan);
            if (bytes < bestBytes && bytes <= capacity) {
                best = plan;
                bestBytes = bytes;
            }
        }
    }
    return best;
}

}  // namespace

std::size_t RenderChanges(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          char* out, std::size_t capacity) {
    const ScrollPlan plan = ChooseScroll(screen, cursor, bells, capacity);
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

void AllowTerminalScrolling(bool allowed) { terminal.scrollingAllowed = allowed; }

}  // namespace platform
