// platform/terminal/paint.cpp: sending an update: painting by rows or by colours, the erases
// of blanks, the scrolls, the cursor's last place and the bells.
#include "platform/terminal/paint.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/terminal/cursor_route.h"

namespace platform {

namespace {

constexpr std::string_view EraseSequence = "\x1b[m\x1b[r\x1b[999;999H\x1b[1J";
constexpr std::string_view ShowCursorSequence = "\x1b[?25h";
constexpr std::string_view BellByte = "\a";
constexpr std::string_view EndRegionSequence = "\x1b[r";
constexpr std::string_view DeleteLineSequence = "\x1b[M";
constexpr std::string_view ReverseIndexSequence = "\x1bM";
constexpr std::string_view EraseRowEndSequence = "\x1b[K";

// Paint passes one colour at a time are tried up to this many colours.
constexpr int ColourPassCapacity = 16;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Painting

namespace {

void PaintCell(Output& out, const ScreenCells& screen, int column, int row) {
    const int index = CellIndex(column, row);
    ReachCell(out, screen, column, row);
    PutColours(out, screen[index].attr);
    PutGlyph(out, screen[index], column);
    terminal.cells[index] = screen[index];
}

bool IsBlank(const Cell& cell) { return GlyphClass[cell.ch] == GlyphClass[' ']; }

// Erasing. A run of blanks that would cost more to write than to erase and step over is
// erased: the trailing blanks of a line of text, the rest of a row. Where the terminal's erases
// do not fill with the colours in force (terminal_kind.h), only blanks in default colours are.
//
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
    if (!IsBlank(first) || (!terminal.kind.eraseFillsInForce && !IsNormal(first.attr))) return {};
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

// Order. Cells go out row by row, or one colour at a time (every cell of the backdrop, then of
// the window, then of the shadow) where that saves the colour changes of every row.
//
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
        MoveCursor(out, screen, cursor.column, cursor.row);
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
//
// When a band of rows moved up or down between updates (Down or Up in the menu or the viewer, or
// several of them sent as one), the terminal can move them for a few bytes instead of receiving
// every changed cell again. The band is found from the screens alone, as the longest run of rows
// where the new row y shows what the terminal shows on row y+k (or y-k); k is 1, or a count by
// which whole rows moved unchanged. DECSTBM moves whole rows of the terminal, the full width, so
// rows are compared whole: the backdrop, the frame's sides and the shadow move too, and where they
// are the same in every row of the band the move leaves them as they were. Columns beyond 80 of a
// wider terminal are blank in every row since the erase of the last repaint, so they move
// harmlessly too, and the rows that enter are filled in default colours there; a narrower
// terminal has only the part we know. Where the terminal fills the rows that enter with the
// colours in force, they are filled in the colours of most of their blanks; elsewhere (kitty,
// GNU screen) the scroll goes out under the default colours, which fill them on every terminal.
// Either way only the cells that differ from the fill are painted. DECSTBM and CSI r home the
// cursor on xterm and leave it on others: afterwards its place is unknown. Rows move up by a
// line deleted at the region's top, never by an index at its bottom, and a band that moves up
// never has row 1 as its top margin: a line that leaves through the top of the screen goes into
// the scrollback of xterm, tmux, GNU screen and the rest; where any line that leaves a region
// upwards goes there (alacritty), no band moves up (update_plan.cpp). The region is reset in
// the same update, so an update cut short by the buffer never leaves one behind: a plan that
// would not fit is not chosen.

// The colours the rows that enter are filled with. Beyond column 80 the fill stays, and there
// only default colours match the erase; a terminal that fills them with default colours gets
// them in force. Elsewhere the look of most of the blanks that enter, so that they cost nothing.
std::uint8_t ChooseFill(const ScreenCells& screen, const ScrollPlan& plan) {
    if (terminal.wider || !terminal.kind.scrollFillsInForce) return BlankCell.attr;
    const EnteringRows rows = RowsEntering(plan);
    std::array<int, 128> blanks{};
    for (int row = rows.first; row <= rows.last; ++row) {
        for (int column = 1; column <= terminal.width; ++column) {
            const Cell& cell = screen[CellIndex(column, row)];
            if (IsBlank(cell)) ++blanks[cell.attr & 0x7Fu];
        }
    }
    const auto most = std::max_element(blanks.begin(), blanks.end());
    if (*most == 0) return screen[CellIndex(1, rows.first)].attr;
    return static_cast<std::uint8_t>(most - blanks.begin());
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
    const std::uint8_t fill = ChooseFill(screen, plan);
    PutColours(out, fill);
    PutLineMove(out, plan);
    ShiftRows(terminal.cells, plan);
    const EnteringRows rows = RowsEntering(plan);
    std::fill(terminal.cells.begin() + CellIndex(1, rows.first),
              terminal.cells.begin() + CellIndex(1, rows.last + 1), Cell{' ', fill});
    for (int row = rows.first; row <= rows.last; ++row) PaintRow(out, screen, row, false);
    out.Put(EndRegionSequence);
    terminal.inRegion = false;
    terminal.column = Unknown;
    terminal.row = Unknown;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sending an update

void PutUpdate(Output& out, const ScreenCells& screen, const PresentCursor& cursor, int bells,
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

}  // namespace platform
