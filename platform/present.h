// platform/present.h: brings the terminal up to date with the screen, in as few bytes as it can.
// Owns the copy of what the terminal last received; RenderChanges keeps it, ForgetTerminal and
// SetTerminalSize wipe it. No I/O: the bytes go into the caller's buffer, and tty writes them.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/glyphs.h"
#include "platform/screen.h"

namespace platform {

// The console cursor as the terminal should show it.
struct PresentCursor {
    int column = 1;  // 1-based; 81 after a write into column 80, which shows no cursor
    int row = 1;
    bool hidden = false;
};

// Bells past this many in one update are dropped: the terminal would only run them together.
constexpr int BellCapacity = 16;

// The most one update can take, reached by no real screen: the reset, home, clear and hide
// that open a repaint (4 + 3 + 4 + 6 bytes); on each row at most 40 runs, as a run starts only
// after an unchanged cell, each behind a move of at most 8 bytes (CSI 25;80H); for each cell a
// colour change of at most 8 bytes (CSI 97;47m) and its glyph; the closing move and show
// (8 + 6 bytes); the bells.
constexpr std::size_t MaxUpdateBytes =
    17 + ScreenHeight * (ScreenWidth / 2) * 8 + CellCount * (8 + MaxGlyphBytes) + 14 + BellCapacity;

// Writes into out the bytes that make the terminal show screen and cursor, then rings the
// bells; gives their count. capacity is at least MaxUpdateBytes. When nothing has changed
// since the last call and there is no bell, it writes nothing. When a band of rows moved by
// one, the terminal may be asked to scroll them, if that sends fewer bytes (never more than
// painting the changes, so MaxUpdateBytes still holds).
std::size_t RenderChanges(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          char* out, std::size_t capacity);

// The terminal's contents are unknown (start, resume, resize): the next RenderChanges resets
// the colours, clears the whole terminal and paints every visible cell. The state at start.
void ForgetTerminal();

// The terminal's size in cells; 0x0 (unknown) counts as 80x25, and then the terminal is never
// asked to scroll, as a region past its real bottom would be ignored. Only the part of the
// screen that fits is sent. A change of the part that fits wipes the copy, as ForgetTerminal
// does.
void SetTerminalSize(int width, int height);

// On (the state at start), RenderChanges may ask the terminal to scroll; off, it sends every
// change as cells. For comparing the two pictures.
void AllowTerminalScrolling(bool allowed);

// What tty sends when it takes the terminal (autowrap off, so column 80 never scrolls) and
// when it gives it back (default colours, autowrap on, cursor shown).
extern const std::string_view TakeOverSequence;
extern const std::string_view RestoreSequence;

}  // namespace platform
