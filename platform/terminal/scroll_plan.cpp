// platform/terminal/scroll_plan.cpp: the band of rows that moved by one.
#include "platform/terminal/scroll_plan.h"

#include <algorithm>

namespace platform {

namespace {

// The cells of the width that fits where screen row `row` differs from shown row `from`;
// counting stops once past limit.
int CountDifferences(const ScreenCells& screen, const ScreenCells& shown, int width, int row,
                     int from, int limit) {
    int count = 0;
    for (int column = 1; column <= width && count <= limit; ++column) {
        if (!LookSame(screen[CellIndex(column, row)], shown[CellIndex(column, from)])) ++count;
    }
    return count;
}

}  // namespace

ScrollPlan FindBand(const ScreenCells& screen, const ScreenCells& shown, int width, int height,
                    bool up, int slack) {
    const int first = 2;
    const int last = up ? height - 1 : height;
    const int offset = up ? 1 : -1;
    ScrollPlan best;
    int bestLength = 0;
    int runStart = 0;
    for (int row = first; row <= last + 1; ++row) {
        if (row <= last &&
            CountDifferences(screen, shown, width, row, row + offset, slack) <= slack) {
            if (runStart == 0) runStart = row;
            continue;
        }
        if (runStart != 0 && row - runStart > bestLength) {
            bestLength = row - runStart;
            best = up ? ScrollPlan{runStart, row, true} : ScrollPlan{runStart - 1, row - 1, false};
        }
        runStart = 0;
    }
    return best;
}

void ShiftRows(ScreenCells& shown, const ScrollPlan& plan) {
    const auto rowStart = [&shown](int row) { return shown.begin() + CellIndex(1, row); };
    if (plan.up) {
        std::copy(rowStart(plan.top + 1), rowStart(plan.bottom + 1), rowStart(plan.top));
    } else {
        std::copy_backward(rowStart(plan.top), rowStart(plan.bottom), rowStart(plan.bottom + 1));
    }
}

}  // namespace platform
