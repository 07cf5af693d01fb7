/*
 * Exercises the 80 by 25 text screen: writing text, poking cells, setting colours, moving the
 * cursor and clearing. The calls act on shared state, namely the cell buffer, the cursor and
 * TextAttribute, which the tests read back directly or as pictures of a block of cells. Positions
 * count from 1, column first, while pictures take their rows first.
 */
#include "platform/screen.h"
#include "platform/test_seams.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using namespace platform;
using testsupport::AttributePicture;
using testsupport::EveryCellIs;
using testsupport::Picture;

namespace {

class Screen : public testing::Test {
protected:
    // The screen state outlives a test, so without this reset one test's cells, cursor and colours
    // would leak into the next.
    void SetUp() override { ResetScreen(); }
};

TEST_F(Screen, StartsBlankInLightGreyWithTheStartCursorShape) {
    EXPECT_TRUE(EveryCellIs({' ', 0x07}));
    EXPECT_EQ(GetCursorShape(), 0x0607);
    EXPECT_EQ(TextAttribute, 0x07);
}

TEST_F(Screen, ColoursChangeOnlyTheirOwnBits) {
    struct Case {
        int foreground, background;
        std::uint8_t expected;
    };
    static constexpr Case cases[] = {
        {14, 1, 0x1E}, {14, 6, 0x6E},
        {7, 0, 0x07},  {15, 9, 0x1F},  // background 9 keeps only its low three bits
        {8, 0, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.foreground << " on " << c.background);
        SetForeground(c.foreground);
        SetBackground(c.background);
        EXPECT_EQ(TextAttribute, c.expected);
    }
}

TEST_F(Screen, WriteTextActsOnFourControlsAndShowsEveryOtherByte) {
    SetForeground(14);
    SetBackground(1);
    MoveTo(5, 3);
    // The literal is split because c, d and e are hex digits and would join the escape before
    // them.
    WriteText(
        "ab\x08"
        "c\x0d"
        "d\x0a"
        "e\t\x1b\x07");
    // BS went back over b, CR to column 1; LF kept the column; tab and ESC are glyphs.
    EXPECT_EQ(Picture(3, 4, 1, 7),
              "d   ac \n"
              " e○←   ");
    EXPECT_EQ(AttributePicture(3, 4, 1, 7),
              "1E 07 07 07 1E 1E 07\n"
              "07 1E 1E 1E 07 07 07");
    EXPECT_EQ(TakePendingBells(), 1);
    EXPECT_EQ(TakePendingBells(), 0);
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CursorRow(), 4);
}

TEST_F(Screen, WritesStopAtTheScreenEdges) {
    MoveTo(79, 25);
    WriteText("xyz");  // z has no column left and is lost; nothing scrolls
    EXPECT_EQ(Picture(25, 25, 78, 80), " xy");
    EXPECT_EQ(Picture(1, 1, 1, 3), "   ");
    // Writing y in column 80 leaves the cursor at 81, a column MoveTo refuses; the backspace below
    // steps back to 80, so w replaces y.
    EXPECT_EQ(CursorColumn(), 81);
    WriteText("\x0a\x08w");  // no row below 25; back from beyond the edge to column 80
    EXPECT_EQ(Picture(25, 25, 78, 80), " xw");
    MoveTo(1, 1);
    WriteText("\x08\x08q");  // no column before 1
    EXPECT_EQ(Picture(1, 1, 1, 2), "q ");
}

TEST_F(Screen, PositionsOffTheScreenAreIgnored) {
    struct Case {
        int x, y;
    };
    static constexpr Case cases[] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}};
    MoveTo(3, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        MoveTo(c.x, c.y);
        EXPECT_EQ(CursorColumn(), 3);
        EXPECT_EQ(CursorRow(), 4);
        PokeCell(c.x, c.y, 'X', 0x4F);
        PokeAttribute(c.x, c.y, 0x4F);
    }
    EXPECT_TRUE(EveryCellIs(Cell{}));
}

TEST_F(Screen, PokesLeaveCursorAndAttributeAlone) {
    SetForeground(14);
    SetBackground(1);
    MoveTo(10, 10);
    PokeCell(80, 25, 0xB0, 0x02);
    PokeAttribute(80, 25, 0x08);
    EXPECT_EQ(ScreenBuffer[CellIndex(80, 25)], (Cell{0xB0, 0x08}));
    // Cells lie row by row, counted from 0: (25 - 1) * 80 + 80 - 1 = 1999.
    EXPECT_EQ(ScreenBuffer[CellIndex(80, 25)], ScreenBuffer[1999]);
    EXPECT_EQ(TextAttribute, 0x1E);
    EXPECT_EQ(CursorColumn(), 10);
}

TEST_F(Screen, ClearScreenFillsWithTheAttributeAndHomesTheCursor) {
    SetForeground(7);
    SetBackground(0);
    PokeCell(40, 12, 'x', 0x1E);
    MoveTo(40, 12);
    SetBackground(2);
    // The fill uses the attribute in force at this call: background 2 under foreground 7 gives
    // 0x27.
    ClearScreen();
    EXPECT_TRUE(EveryCellIs({' ', 0x27}));
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

}  // namespace
