// platform/screen.h: the 80x25 cell screen, the console cursor and TextAttribute.
// Owns ScreenBuffer; the console writes below and the Poke calls are the only ways to change it.
// What the user sees is this buffer: the terminal layer copies it out, it never writes here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

constexpr int ScreenWidth = 80;
constexpr int ScreenHeight = 25;
constexpr int CellCount = ScreenWidth * ScreenHeight;

// One cell: a code page 437 character code, then the attribute byte
// (bits 0-3 foreground, bits 4-6 background, bit 7 blink).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

using ScreenCells = std::array<Cell, CellCount>;
extern const ScreenCells& ScreenBuffer;

// Cell (x, y), 1-based, is number (y - 1) * 80 + (x - 1).
constexpr int CellIndex(int x, int y) { return (y - 1) * ScreenWidth + (x - 1); }
constexpr bool IsOnScreen(int x, int y) {
    return x >= 1 && x <= ScreenWidth && y >= 1 && y <= ScreenHeight;
}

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

// The console cursor: where the next write begins (column 81 after a write into column 80).
int CursorColumn();
int CursorRow();

// The cursor shape, start scan line in the high byte and end scan line in the low byte;
// a start-line byte with 20h set hides the cursor. 0607h before the program changes it.
constexpr std::uint16_t StartCursorShape = 0x0607;
std::uint16_t GetCursorShape();
void SetCursorShape(std::uint16_t shape);
constexpr bool IsCursorHidden(std::uint16_t shape) { return (shape >> 8) & 0x20; }

// Bells rung by WriteText since the terminal last took them.
int TakePendingBells();

// Back to the state at program start: spaces in 07h, cursor (1, 1), shape 0607h. For tests.
void ResetScreen();

}  // namespace platform
