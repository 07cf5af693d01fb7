// platform/terminal/present.h: brings the terminal up to date with the screen, in as few bytes as
// it can. Its copy of what the terminal last received (terminal_copy.h, with PresentCursor and
// BellCapacity): RenderChanges keeps it, ForgetTerminal and SetTerminalSize wipe it. No I/O:
// the bytes go into the caller's buffer, and tty writes them.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/cells.h"
#include "platform/glyphs.h"
#include "platform/terminal/terminal_copy.h"
#include "platform/terminal/terminal_kind.h"

namespace platform {

// The most one update can take, reached by no real screen: the hide and the erase that open a
// repaint (6 + 20 bytes); on each row at most 40 runs, as a run starts only after an unchanged
// cell, each behind a move of at most 8 bytes (CSI 25;80H); for each cell a colour change of
// at most 36 bytes (CSI 38;2;255;255;255;48;2;255;255;255m) and its glyph; the closing move
// and show (8 + 6 bytes); the bells. Every other way of sending an update is taken only when it
// costs less.
constexpr std::size_t MaxUpdateBytes = 26 + ScreenHeight * (ScreenWidth / 2) * 8 +
                                       CellCount * (36 + MaxGlyphBytes) + 14 + BellCapacity;

// Writes into out the bytes that make the terminal show screen and cursor, then rings the
// bells; gives their count. capacity is at least MaxUpdateBytes. When nothing has changed
// since the last call and there is no bell, it writes nothing. When a band of rows moved, the
// terminal may be asked to scroll them, and runs of blanks to erase, if that sends fewer bytes
// (never more than painting the changes, so MaxUpdateBytes still holds).
std::size_t RenderChanges(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          char* out, std::size_t capacity);

// The terminal's contents are unknown (start, resume, resize): the next RenderChanges erases
// the whole terminal, without a line of it reaching the scrollback, and paints every cell that
// is not blank. The state at start.
void ForgetTerminal();

// The terminal's size in cells; 0x0 (unknown) counts as 80x25, and then the terminal is never
// asked to scroll, as a region past its real bottom would be ignored. Only the part of the
// screen that fits is sent. A change of the part that fits wipes the copy, as ForgetTerminal
// does.
void SetTerminalSize(int width, int height);

// What the terminal can show (terminal_kind.h); TerminalKind{} at start. A change of the
// colour range wipes the copy, as ForgetTerminal does.
void SetTerminalKind(const TerminalKind& kind);

// What tty sends when it takes the terminal (autowrap off, so column 80 never scrolls; pastes
// marked, so the key decoder can drop them) and when it gives it back (default colours,
// autowrap on, cursor shown, pastes unmarked).
extern const std::string_view TakeOverSequence;
extern const std::string_view RestoreSequence;

// The most rows PushIntoScrollback sends, and the bytes that takes.
constexpr int ScrollbackPushCapacity = 500;
constexpr std::size_t MaxScrollbackPushBytes = 4 + ScrollbackPushCapacity;

// Once, before the first paint: line feeds from where the cursor stands, as many as the
// terminal has rows (at most ScrollbackPushCapacity), so that every row from the top down to
// the cursor's moves into the terminal's scrollback, in default colours, and the user's lines
// are still there after the program. Gives the bytes' count.
std::size_t PushIntoScrollback(int rows, char* out, std::size_t capacity);

}  // namespace platform
