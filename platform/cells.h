// platform/cells.h: the cell screen's shape, shared by the console model and the layer beneath
// it that shows it: 80x25 cells of a character and an attribute byte.
#pragma once

#include <array>
#include <cstdint>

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

// Cell (x, y), 1-based, is number (y - 1) * 80 + (x - 1).
constexpr int CellIndex(int x, int y) { return (y - 1) * ScreenWidth + (x - 1); }
constexpr bool IsOnScreen(int x, int y) {
    return x >= 1 && x <= ScreenWidth && y >= 1 && y <= ScreenHeight;
}

}  // namespace platform
