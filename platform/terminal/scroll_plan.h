// platform/terminal/scroll_plan.h: the presenter's scrolling planner. Finds the band of rows that
// moved between what the terminal shows and the screen, so that the presenter can let the terminal
// move them for a few bytes (paint.cpp says how it sends them, update_plan.cpp when it chooses
// to). Pure: no state, no output.
#pragma once

#include <array>

#include "platform/cells.h"
#include "platform/glyphs.h"

namespace platform {

// A scroll: the terminal's rows top..bottom move count rows up, and count blank rows enter at
// the bottom, or count rows down, and they enter at the top. top 0 is no scroll.
struct ScrollPlan {
    int top = 0;
    int bottom = 0;
    bool up = true;
    int count = 1;
    friend bool operator==(const ScrollPlan&, const ScrollPlan&) = default;
};

// Blink is not shown, and 00h looks like 20h: two cells that differ only so look the same.
inline bool LookSame(const Cell& a, const Cell& b) {
    return (a.attr & 0x7F) == (b.attr & 0x7F) && GlyphClass[a.ch] == GlyphClass[b.ch];
}

// The longest run of rows, within the width x height that fits, that shown (what the terminal
// shows) has count rows further down than screen has them (up: they are to move up), or count
// rows further up, each row but for at most slack cells. Rows are compared whole, as a terminal
// moves them whole. Row 1 is never the top of a band that moves up: its line would go into the
// terminal's scrollback. No band: top 0.
ScrollPlan FindBand(const ScreenCells& screen, const ScreenCells& shown, int width, int height,
                    bool up, int count, int slack);

// The counts worth a FindBand besides 1, best first: those by which the longest runs of rows,
// at least LikelyRunRows of them, moved unchanged, found from a digest of each row. 0 where
// there are fewer.
constexpr int LikelyRunRows = 3;
using LikelyCounts = std::array<int, 2>;
LikelyCounts FindLikelyCounts(const ScreenCells& screen, const ScreenCells& shown, int width,
                              int height, bool up);

// What the terminal does to its rows, done to shown. The rows that entered keep stale cells.
void ShiftRows(ScreenCells& shown, const ScrollPlan& plan);

// The rows that enter in a scroll: first..last.
struct EnteringRows {
    int first;
    int last;
};
constexpr EnteringRows RowsEntering(const ScrollPlan& plan) {
    return plan.up ? EnteringRows{plan.bottom - plan.count + 1, plan.bottom}
                   : EnteringRows{plan.top, plan.top + plan.count - 1};
}

}  // namespace platform
