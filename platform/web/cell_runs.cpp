// platform/web/cell_runs.cpp: a row cut into runs of one look.
#include "platform/web/cell_runs.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace platform {

// Builds a row's runs in one pass from left to right, extending the last run while the masked
// attribute stays the same, and compares the same row of two screens cell by cell.
void CutRow(const ScreenCells& cells, int row, RowRuns& runs) {
    runs.count = 0;
    int textLength = 0;
    for (int column = 1; column <= ScreenWidth; ++column) {
        const Cell& cell = cells[CellIndex(column, row)];
        const auto attr = static_cast<std::uint8_t>(cell.attr & 0x7F);
        // The count test comes first so that an empty list is never indexed at -1. Attributes 07h,
        // 87h, 1Fh give two runs, the first two columns wide.
        if (runs.count == 0 || runs.runs[runs.count - 1].attr != attr) {
            runs.runs[runs.count++] = {attr, column, 0, textLength, 0};
        }
        CellRun& run = runs.runs[runs.count - 1];
        const std::string_view glyph = GlyphTable[cell.ch];
        std::copy(glyph.begin(), glyph.end(), runs.text.begin() + textLength);
        textLength += static_cast<int>(glyph.size());
        // Columns count cells while textLength counts bytes: a three-byte glyph adds 1 here and 3
        // there.
        ++run.columns;
        run.textLength += static_cast<int>(glyph.size());
    }
}

bool RowDiffers(const ScreenCells& a, const ScreenCells& b, int row) {
    // One offset serves both screens; the row is ScreenWidth consecutive cells from column 1.
    const auto first = static_cast<std::ptrdiff_t>(CellIndex(1, row));
    return !std::equal(a.begin() + first, a.begin() + first + ScreenWidth, b.begin() + first);
}

}  // namespace platform
