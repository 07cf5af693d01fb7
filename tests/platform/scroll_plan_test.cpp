// The scrolling planner: which band of rows moved, found from the two screens alone.
#include "platform/terminal/scroll_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A screen whose row y shows row number numbers[y - 1]: sixty cells of a letter of its own, so
// two rows of different numbers differ in sixty cells.
ScreenCells Rows(const std::vector<int>& numbers) {
    ScreenCells screen;
    for (int y = 1; y <= ScreenHeight; ++y) {
        const auto letter =
            static_cast<std::uint8_t>('@' + numbers[static_cast<std::size_t>(y - 1)] % 64);
        for (int x = 1; x <= 60; ++x) screen[CellIndex(x, y)] = {letter, 0x1E};
    }
    return screen;
}

std::vector<int> Numbered() {
    std::vector<int> numbers;
    for (int y = 1; y <= ScreenHeight; ++y) numbers.push_back(y);
    return numbers;
}

// What the terminal shows, then what the screen shows: rows top..bottom of the screen show the
// terminal's rows `count` further down (up) or up (down); a row that differs breaks the band.
// The likeliest counts are those of the longest runs of rows that moved unchanged.
TEST(ScrollPlan, FindsTheLongestBandThatMoved) {
    struct Case {
        const char* name;
        int from, to, shift;  // screen rows from..to show terminal rows + shift
        int changed;          // a screen row that shows something else, or 0
        bool up;
        int width, height;
        ScrollPlan plan;
    };
    static constexpr Case cases[] = {
        {"a window's rows up", 3, 19, 1, 0, true, 80, 25, {3, 20, true}},
        {"a window's rows down", 4, 20, -1, 0, false, 80, 25, {3, 20, false}},
        // Row 1 never tops a band that moves up: its line would reach the scrollback.
        {"every row up", 1, 24, 1, 0, true, 80, 25, {2, 25, true}},
        {"every row down", 2, 25, -1, 0, false, 80, 25, {1, 25, false}},
        {"the longer of two runs", 3, 19, 1, 8, true, 80, 25, {9, 20, true}},
        {"the wrong way: nothing", 3, 19, 1, 0, false, 80, 25, {}},
        {"only the rows that fit", 3, 19, 1, 0, true, 80, 10, {3, 10, true}},
        {"a window's rows up three", 3, 17, 3, 0, true, 80, 25, {3, 20, true, 3}},
        {"a window's rows down four", 7, 20, -4, 0, false, 80, 25, {3, 20, false, 4}},
        {"every row down twenty", 21, 25, -20, 0, false, 80, 25, {1, 25, false, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> numbers = Numbered();
        std::vector<int> moved = numbers;
        for (int y = c.from; y <= c.to; ++y) moved[static_cast<std::size_t>(y - 1)] = y + c.shift;
        if (c.changed != 0) moved[static_cast<std::size_t>(c.changed - 1)] = 99;
        const int count = c.shift < 0 ? -c.shift : c.shift;
        const ScrollPlan plan =
            FindBand(Rows(moved), Rows(numbers), c.width, c.height, c.up, count, 0);
        EXPECT_EQ(plan, c.plan) << plan.top << ".." << plan.bottom;
        if (count > 1) {
            const LikelyCounts likely =
                FindLikelyCounts(Rows(moved), Rows(numbers), c.width, c.height, c.up);
            EXPECT_EQ(likely[0], count);
        }
    }
}

// A row that moved and changed in a few cells still counts, up to the slack; the rows are
// compared only as wide as the part that fits; blink and 00h for 20h change nothing seen.
TEST(ScrollPlan, TakesRowsThatDifferInLittle) {
    const ScreenCells shown = Rows(Numbered());
    std::vector<int> moved = Numbered();
    for (int y = 3; y <= 19; ++y) moved[static_cast<std::size_t>(y - 1)] = y + 1;
    ScreenCells screen = Rows(moved);
    screen[CellIndex(40, 10)] = {'#', 0x1F};
    screen[CellIndex(41, 10)] = {'#', 0x1F};
    screen[CellIndex(79, 12)] = {'x', 0x1E};
    screen[CellIndex(1, 14)].attr |= 0x80;
    screen[CellIndex(70, 15)].ch = 0x00;
    EXPECT_EQ(FindBand(screen, shown, 80, 25, true, 1, 0), (ScrollPlan{3, 10, true}));
    EXPECT_EQ(FindBand(screen, shown, 80, 25, true, 1, 2), (ScrollPlan{3, 20, true}));
    // Narrower than 80, row 12's change in column 79 is not seen: rows 11..19 make the band.
    EXPECT_EQ(FindBand(screen, shown, 78, 25, true, 1, 0), (ScrollPlan{11, 20, true}));
}

// Rows that enter keep what they showed: the presenter fills them itself.
TEST(ScrollPlan, ShiftsTheRowsAsTheTerminalDoes) {
    struct Case {
        ScrollPlan plan;
        int shift;  // rows that stay in the band show the row this much further down
    };
    static constexpr Case cases[] = {
        {{3, 20, true}, 1}, {{3, 20, false}, -1}, {{3, 20, true, 5}, 5}, {{3, 20, false, 4}, -4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        ScreenCells shown = Rows(Numbered());
        ShiftRows(shown, c.plan);
        std::vector<int> wanted = Numbered();
        const EnteringRows entering = RowsEntering(c.plan);
        for (int y = c.plan.top; y <= c.plan.bottom; ++y) {
            if (y < entering.first || y > entering.last) {
                wanted[static_cast<std::size_t>(y - 1)] = y + c.shift;
            }
        }
        EXPECT_TRUE(shown == Rows(wanted));
    }
}

}  // namespace
}  // namespace platform
