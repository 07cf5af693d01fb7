// platform/terminal/scroll_plan.h: the presenter's scrolling planner. Finds the band of rows
// that moved by one between what the terminal shows and the screen, so that the presenter can
// let the terminal move them for a few bytes (present.cpp says how it sends them, and when it
// chooses to). Pure: no state, no output.
#pragma once

#include "platform/terminal/cells.h"
#include "platform/terminal/glyphs.h"

namespace platform {

// A scroll step: the terminal's rows top..bottom move one row up, and a blank row enters at
// the bottom, or one row down, and it enters at the top. top 0 is no scroll.
struct ScrollPlan {
    int top = 0;
    int bottom = 0;
    bool up = true;
    friend bool operator==(const ScrollPlan&, const ScrollPlan&) = default;
};

// Blink is not shown, and 00h looks like 20h: two cells that differ only so look the same.
inline bool LookSame(const Cell& a, const Cell& b) {
    return (a.attr & 0x7F) == (b.attr & 0x7F) && GlyphTable[a.ch] == GlyphTable[b.ch];
}

// The longest run of rows, within the width x height that fits, that shown (what the terminal
// shows) has one row further down than screen has them (up: they are to move up), or one row
// further up, each row but for at most slack cells. Rows are compared whole, as a terminal
// moves them whole. Row 1 is never the top of a band that moves up: its line would go into
// the terminal's scrollback. No band: top 0.
ScrollPlan FindBand(const ScreenCells& screen, const ScreenCells& shown, int width, int height,
                    bool up, int slack);

// What the terminal does to its rows, done to shown. The row that entered keeps stale cells.
void ShiftRows(ScreenCells& shown, const ScrollPlan& plan);

}  // namespace platform
