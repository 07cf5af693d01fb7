#include "ui/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "platform/test_seams.h"
#include "tests/support/test_support.h"

using namespace platform;
using testsupport::RowAttributes;
using testsupport::RowText;
using ui::CastShadow;
using ui::DrawFrame;
using ui::FillBackdrop;

namespace {

class Frame : public testing::Test {
protected:
    void SetUp() override { ResetScreen(); }
};

std::string Repeat(std::string_view piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

// The attribute of every cell, as a picture: '.' backdrop, 'w' window (1Eh), 's' shadow (08h).
std::string AttributeMap(int y) {
    std::string row;
    for (int x = 1; x <= ScreenWidth; ++x) {
        const std::uint8_t attr = ScreenBuffer[CellIndex(x, y)].attr;
        row += attr == 0x02 ? '.' : attr == 0x1E ? 'w' : attr == 0x08 ? 's' : '?';
    }
    return row;
}

TEST_F(Frame, BackdropCoversEveryCell) {
    FillBackdrop();
    for (const Cell& cell : ScreenBuffer) EXPECT_EQ(cell, (Cell{0xB0, 0x02}));
}

TEST_F(Frame, MenuWindowAndItsShadow) {
    FillBackdrop();
    DrawFrame(10, 2, 70, 21, 14, 1, ' ', "");
    CastShadow(10, 2, 70, 21);
    EXPECT_EQ(RowText(2, 9, 71), "░╔" + Repeat("═", 59) + "╗░");
    EXPECT_EQ(RowText(3, 10, 70), "║" + std::string(59, ' ') + "║");
    EXPECT_EQ(RowText(21, 10, 70), "╚" + Repeat("═", 59) + "╝");
    EXPECT_EQ(TextAttribute, 0x1E);  // as DrawFrame left it; the shadow used no console write
    const std::string window = std::string(9, '.') + std::string(61, 'w');
    EXPECT_EQ(AttributeMap(1), std::string(80, '.'));
    EXPECT_EQ(AttributeMap(2), window + std::string(10, '.'));
    for (int y = 3; y <= 21; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(AttributeMap(y), window + "ss" + std::string(8, '.'));
    }
    EXPECT_EQ(AttributeMap(22), std::string(11, '.') + std::string(61, 's') + std::string(8, '.'));
    EXPECT_EQ(AttributeMap(23), std::string(80, '.'));
    EXPECT_EQ(RowText(22, 12, 72), Repeat("░", 61));  // shadow cells keep their character
}

TEST_F(Frame, ViewerWindowAndItsShadow) {
    FillBackdrop();
    DrawFrame(1, 1, 77, 4, 14, 1, ' ', "");
    CastShadow(1, 1, 77, 4);
    EXPECT_EQ(AttributeMap(1), std::string(77, 'w') + "...");
    for (int y = 2; y <= 4; ++y) EXPECT_EQ(AttributeMap(y), std::string(77, 'w') + "ss.");
    EXPECT_EQ(AttributeMap(5), ".." + std::string(77, 's') + ".");
    EXPECT_EQ(AttributeMap(6), std::string(80, '.'));
}

TEST_F(Frame, ShadowsPastTheEdgeAreClipped) {
    FillBackdrop();
    DrawFrame(60, 20, 79, 25, 14, 1, '.', "");
    CastShadow(60, 20, 79, 25);  // row 26 and column 81 do not exist
    EXPECT_EQ(RowAttributes(21, 79, 80), "1E08");
    EXPECT_EQ(RowAttributes(25, 79, 80), "1E08");
    EXPECT_EQ(RowText(24, 61, 78), std::string(18, '.'));
}

TEST_F(Frame, TitlesAreCentredOverTheTopBorder) {
    struct Case {
        int x1, x2;
        std::string_view title;
        std::string top;  // columns x1..x1+15
    };
    const Case cases[] = {
        {1, 12, "Hi", "╔═══ Hi ═══╗    "},      // (1 + 12 - 2) div 2 = column 5
        {1, 12, "Odd", "╔═══ Odd ══╗    "},     // (13 - 3) div 2 = 5
        {1, 5, "Wide", " Wide           "},     // column 1: over both corners
        {1, 5, "Longest", "╔═══╗ Longest   "},  // column 0 or less: it follows the border
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ResetScreen();
        DrawFrame(c.x1, 1, c.x2, 3, 14, 1, ' ', c.title);
        EXPECT_EQ(RowText(1, c.x1, c.x1 + 15), c.top);
    }
}

TEST(Replicate, KeepsWithinATextsCapacity) {
    EXPECT_EQ(ui::Replicate('x', 3).View(), "xxx");
    EXPECT_EQ(ui::Replicate('x', 0).View(), "");
    EXPECT_EQ(ui::Replicate('x', -2).View(), "");
    EXPECT_EQ(ui::Replicate('x', 300).length, 255);
}

TEST_F(Frame, HidingRemembersTheShapeAndShowingGivesItBack) {
    SetCursorShape(0x0D0E);
    ui::SetCursorVisible(false);
    EXPECT_EQ(GetCursorShape(), 0x200E);
    EXPECT_TRUE(IsCursorHidden(GetCursorShape()));
    ui::SetCursorVisible(true);
    EXPECT_EQ(GetCursorShape(), 0x0D0E);
    ui::SetCursorVisible(true);  // showing does not change what is remembered
    EXPECT_EQ(GetCursorShape(), 0x0D0E);
}

TEST_F(Frame, QuitProgramLeavesABlankScreenAndTheCursorBack) {
    ui::SetCursorVisible(false);
    FillBackdrop();
    DrawFrame(10, 2, 70, 21, 14, 1, ' ', "");
    EXPECT_EQ(testsupport::EndCodeOf([] { ui::QuitProgram(); }), 0);
    for (const Cell& cell : ScreenBuffer) EXPECT_EQ(cell, (Cell{' ', 0x07}));
    EXPECT_EQ(GetCursorShape(), StartCursorShape);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

}  // namespace
