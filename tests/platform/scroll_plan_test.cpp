// The scrolling planner: which band of rows moved by one, found from the two screens alone.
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
// terminal's rows one further down (up) or up (down); a row that differs breaks the band.
TEST(ScrollPlan, FindsTheLongestBandThatMovedByOne) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> numbers = Numbered();
        std::vector<int> moved = numbers;
        for (int y = c.from; y <= c.to; ++y) moved[static_cast<std::size_t>(y - 1)] = y + c.shift;
        if (c.changed != 0) moved[static_cast<std::size_t>(c.changed - 1)] = 99;
        const ScrollPlan plan = FindBand(Rows(moved), Rows(numbers), c.width, c.height, c.up, 0);
        EXPECT_EQ(plan, c.plan) << plan.top << ".." << plan.bottom;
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
    EXPECT_EQ(FindBand(screen, shown, 80, 25, true, 0), (ScrollPlan{3, 10, true}));
    EXPECT_EQ(FindBand(screen, shown, 80, 25, true, 2), (ScrollPlan{3, 20, true}));
    // Narrower than 80, row 12's change in column 79 is not seen: rows 11..19 make the band.
    EXPECT_EQ(FindBand(screen, shown, 78, 25, true, 0), (ScrollPlan{11, 20, true}));
}

TEST(ScrollPlan, ShiftsTheRowsAsTheTerminalDoes) {
    ScreenCells shown = Rows(Numbered());
    ShiftRows(shown, {3, 20, true});
    std::vector<int> up = Numbered();
    for (int y = 3; y <= 19; ++y) up[static_cast<std::size_t>(y - 1)] = y + 1;  // row 20 stays
    EXPECT_TRUE(shown == Rows(up));
    shown = Rows(Numbered());
    ShiftRows(shown, {3, 20, false});
    std::vector<int> down = Numbered();
    for (int y = 4; y <= 20; ++y) down[static_cast<std::size_t>(y - 1)] = y - 1;  // row 3 stays
    EXPECT_TRUE(shown == Rows(down));
}

}  // namespace
}  // namespace platform
