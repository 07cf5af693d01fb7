// platform/web/cell_runs.h: one row of the screen as the page draws it, cut into runs of
// cells of one look, each run's text the UTF-8 of its glyphs. Pure: the page layer cuts the
// rows that changed and hands them to the page, which puts each run in a span of its own.
#pragma once

#include <array>
#include <cstdint>

#include "platform/cells.h"
#include "platform/glyphs.h"

namespace platform {

// A run of cells with one attribute. The blink bit is dropped, as the terminal shows no blink:
// two cells that differ only in it stand in one run.
struct CellRun {
    std::uint8_t attr = 0x07;
    int firstColumn = 1;
    int columns = 0;
    int textBegin = 0;  // into RowRuns::text
    int textLength = 0;
};

struct RowRuns {
    int count = 0;
    std::array<CellRun, ScreenWidth> runs{};
    std::array<char, ScreenWidth * MaxGlyphBytes> text{};
};

// Cuts row (1..25) of cells into runs, left to right. Every cell of the row is in one run,
// every control code shown as its glyph's picture (GlyphTable), so a run's text never holds a
// character that is not printable.
void CutRow(const ScreenCells& cells, int row, RowRuns& runs);

// Whether row (1..25) differs between two screens.
bool RowDiffers(const ScreenCells& a, const ScreenCells& b, int row);

}  // namespace platform
