// platform/terminal/cursor_route.cpp: getting the cursor from one cell to the next.
//
// The cursor gets from one cell to the next by the shortest of an absolute move, the relative
// moves (CR, LF, BS and CSI n A/B/C/D), and rewriting the cells between, which costs only their
// glyphs where they are in the colours in force. Each is counted before one is sent.
#include "platform/terminal/cursor_route.h"

#include <cstdint>
#include <limits>

namespace platform {

namespace {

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

}  // namespace

void MoveCursor(Output& out, const ScreenCells& screen, int column, int row) {
    PutRoute(out, screen, FindRoute(screen, column, row), column, row);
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

}  // namespace platform
