// platform/screen.h: the 80x25 cell screen, the console cursor and TextAttribute.
// Owns ScreenBuffer; the console writes below and the Poke calls are the only ways to change it.
// The terminal layer reads it through platform/console_image.h, tests through
// platform/test_seams.h.
// What the user sees is this buffer: the terminal layer copies it out, it never writes here.
// The terminal is brought up to date only while the program waits for a key (ReadKey), and
// on the way out; drawing between two key reads is never seen half done.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cells.h"

namespace platform {

extern const ScreenCells& ScreenBuffer;

// Console writes, in the current TextAttribute.
extern const std::uint8_t& TextAttribute;
void SetForeground(int colour);  // 0..15
void SetBackground(int colour);  // 0..7; higher bits are dropped
void MoveTo(int x, int y);       // a position off the screen is ignored
// Writes at the cursor and moves it right. 07h rings the bell, 08h goes one column back
// (none in column 1), 0Ah one row down (none on row 25), 0Dh to column 1; every other byte
// is a glyph. Past column 80 the cursor stands in column 81 and what follows is dropped.
void WriteText(std::string_view text);
void ClearScreen();  // every cell a space in TextAttribute; cursor to (1, 1)

// Direct writes into ScreenBuffer: neither the cursor nor TextAttribute changes.
// Cells off the screen are ignored.
void PokeCell(int x, int y, std::uint8_t ch, std::uint8_t attr);
void PokeAttribute(int x, int y, std::uint8_t attr);

// The cursor shape, start scan line in the high byte and end scan line in the low byte;
// a start-line byte with 20h set hides the cursor. 0607h before the program changes it.
constexpr std::uint16_t StartCursorShape = 0x0607;
std::uint16_t GetCursorShape();
void SetCursorShape(std::uint16_t shape);

}  // namespace platform
