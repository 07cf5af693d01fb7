// platform/terminal/scroll_plan.cpp: the band of rows that moved.
#include "platform/terminal/scroll_plan.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// The cells of the width that fits where screen row `row` differs from shown row `from`;
// counting stops once past limit.
int CountDifferences(const ScreenCells& screen, const ScreenCells& shown, int width, int row,
                     int from, int limit) {
    int count = 0;
    // Stopping past limit makes the result at most limit + 1, enough for the caller to tell that a
    // row has too many differences.
    for (int column = 1; column <= width && count <= limit; ++column) {
        if (!LookSame(screen[CellIndex(column, row)], shown[CellIndex(column, from)])) ++count;
    }
    return count;
}

using RowDigests = std::array<std::uint64_t, ScreenHeight + 1>;  // by row, from 1

// Digests must ignore what LookSame ignores, blink and glyphs of one class, or rows that look the
// same would get different digests. Entry 0 stays unused.
RowDigests DigestRows(const ScreenCells& cells, int width, int height) {
    RowDigests digests{};
    for (int row = 1; row <= height; ++row) {
        std::uint64_t digest = 1469598103934665603u;  // FNV-1a
        for (int column = 1; column <= width; ++column) {
            const Cell& cell = cells[CellIndex(column, row)];
            digest = (digest ^ GlyphClass[cell.ch]) * 1099511628211u;
            digest = (digest ^ (cell.attr & 0x7Fu)) * 1099511628211u;
        }
        digests[static_cast<std::size_t>(row)] = digest;
    }
    return digests;
}

// The rows a band that moves count rows may cover in screen: first..last, each showing what
// shown has on row + offset.
struct Span {
    int first, last, offset;
};
// With height 25 and count 3, up gives rows 2..22, matched with shown rows 5..25; down gives
// 4..25, matched with 1..22. Starting up at 2 keeps row 1 out of the band.
Span BandSpan(int height, bool up, int count) {
    return up ? Span{2, height - count, count} : Span{1 + count, height, -count};
}

}  // namespace

ScrollPlan FindBand(const ScreenCells& screen, const ScreenCells& shown, int width, int height,
                    bool up, int count, int slack) {
    const Span span = BandSpan(height, up, count);
    ScrollPlan best;
    int bestLength = 0;
    int runStart = 0;
    // One step past the span closes a run that reaches its last row; the range test comes first,
    // so that extra row is never compared.
    for (int row = span.first; row <= span.last + 1; ++row) {
        if (row <= span.last &&
            CountDifferences(screen, shown, width, row, row + span.offset, slack) <= slack) {
            if (runStart == 0) runStart = row;
            continue;
        }
        // Among runs of equal length the topmost stays.
        if (runStart != 0 && row - runStart > bestLength) {
            bestLength = row - runStart;
            // The run holds the rows where they end up; the band also takes in where they came
            // from. With count 3 and a run of 5..10, up scrolls 5..13 and down scrolls 2..10.
            best = up ? ScrollPlan{runStart, row - 1 + count, true, count}
                      : ScrollPlan{runStart - count, row - 1, false, count};
        }
        runStart = 0;
    }
    return best;
}

LikelyCounts FindLikelyCounts(const ScreenCells& screen, const ScreenCells& shown, int width,
                              int height, bool up) {
    const RowDigests wanted = DigestRows(screen, width, height);
    const RowDigests had = DigestRows(shown, width, height);
    LikelyCounts counts{};
    // One below the minimum, so the strict comparisons below admit a run of 3 rows but not of 2.
    std::array<int, 2> lengths{LikelyRunRows - 1, LikelyRunRows - 1};
    for (int count = 2; count < height; ++count) {
        const Span span = BandSpan(height, up, count);
        int length = 0;
        int run = 0;
        for (int row = span.first; row <= span.last; ++row) {
            const int from = row + span.offset;
            const bool same =
                wanted[static_cast<std::size_t>(row)] == had[static_cast<std::size_t>(from)];
            run = same ? run + 1 : 0;
            length = std::max(length, run);
        }
        if (length > lengths[0]) {
            // The former best becomes second. On equal lengths the smaller count, met first, stays
            // ahead.
            counts = {count, counts[0]};
            lengths = {length, lengths[0]};
        } else if (length > lengths[1]) {
            counts[1] = count;
            lengths[1] = length;
        }
    }
    return counts;
}

void ShiftRows(ScreenCells& shown, const ScrollPlan& plan) {
    const auto rowStart = [&shown](int row) { return shown.begin() + CellIndex(1, row); };
    if (plan.up) {
        // Source and target overlap, so rows moving up are copied from the top. For 5..13 up 3,
        // rows 8..13 land on 5..10, and 11..13 stay stale.
        std::copy(rowStart(plan.top + plan.count), rowStart(plan.bottom + 1), rowStart(plan.top));
    } else {
        // Moving down, the last row goes first, or rows still to be copied would be overwritten.
        std::copy_backward(rowStart(plan.top), rowStart(plan.bottom - plan.count + 1),
                           rowStart(plan.bottom + 1));
    }
}

}  // namespace platform
