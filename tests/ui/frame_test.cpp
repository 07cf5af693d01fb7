/*
 * Draws on the shared screen buffer with the functions of ui/frame and compares rectangles of it
 * with expected pictures, once for the glyphs and once for the attribute bytes. The tests with a
 * window draw backdrop, frame and shadow in that order, since the backdrop rewrites whole cells
 * and would wipe out whatever was drawn before it. Further tests cover the title's column, the
 * length limits of Replicate, the remembered cursor shape and the state the screen is left in when
 * the program ends.
 */
#include "ui/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "platform/test_seams.h"
#include "tests/support/test_support.h"

using namespace platform;
using testsupport::AttributePicture;
using testsupport::EveryCellIs;
using testsupport::Picture;
using ui::CastShadow;
using ui::DrawFrame;
using ui::FillBackdrop;

namespace {

// The screen outlives a single test, so each one here starts from a reset; otherwise the windows
// of an earlier test would show up in the pictures of the next.
class Frame : public testing::Test {
protected:
    void SetUp() override { ResetScreen(); }
};

TEST_F(Frame, BackdropCoversEveryCell) {
    FillBackdrop();
    EXPECT_TRUE(EveryCellIs({0xB0, 0x02}));
}

// The shadow darkens the backdrop (08h) and keeps its character: two columns right of the
// window from its second row down, and the row below it from its third column on.
TEST_F(Frame, MenuWindowAndItsShadow) {
    FillBackdrop();
    DrawFrame(10, 2, 70, 21, 14, 1, ' ', "");
    CastShadow(10, 2, 70, 21);
    EXPECT_EQ(TextAttribute, 0x1E);  // as DrawFrame left it; the shadow used no console write
    EXPECT_EQ(Picture(1, 3, 8, 12),
              "░░░░░\n"
              "░░╔══\n"
              "░░║  ");
    EXPECT_EQ(AttributePicture(1, 3, 8, 12),
              "02 02 02 02 02\n"
              "02 02 1E 1E 1E\n"
              "02 02 1E 1E 1E");
    EXPECT_EQ(Picture(1, 4, 68, 74),
              "░░░░░░░\n"
              "══╗░░░░\n"
              "  ║░░░░\n"
              "  ║░░░░");
    EXPECT_EQ(AttributePicture(1, 4, 68, 74),
              "02 02 02 02 02 02 02\n"
              "1E 1E 1E 02 02 02 02\n"
              "1E 1E 1E 08 08 02 02\n"
              "1E 1E 1E 08 08 02 02");
    // The shadow row is 21 + 1 = 22 and starts at column 10 + 2 = 12, so columns 8 to 11 of that
    // row still have the backdrop's 02h.
    EXPECT_EQ(Picture(20, 23, 8, 14),
              "░░║    \n"
              "░░╚════\n"
              "░░░░░░░\n"
              "░░░░░░░");
    EXPECT_EQ(AttributePicture(20, 23, 8, 14),
              "02 02 1E 1E 1E 1E 1E\n"
              "02 02 1E 1E 1E 1E 1E\n"
              "02 02 02 02 08 08 08\n"
              "02 02 02 02 02 02 02");
    EXPECT_EQ(Picture(20, 23, 68, 74),
              "  ║░░░░\n"
              "══╝░░░░\n"
              "░░░░░░░\n"
              "░░░░░░░");
    EXPECT_EQ(AttributePicture(20, 23, 68, 74),
              "1E 1E 1E 08 08 02 02\n"
              "1E 1E 1E 08 08 02 02\n"
              "08 08 08 08 08 02 02\n"
              "02 02 02 02 02 02 02");
}

// A window in the top left corner: its shadow is row 5 from column 3 to 79, and columns 78 and 79
// from row 2 to 5. Column 80 and row 6 stay untouched.
TEST_F(Frame, ViewerWindowAndItsShadow) {
    FillBackdrop();
    DrawFrame(1, 1, 77, 4, 14, 1, ' ', "");
    CastShadow(1, 1, 77, 4);
    EXPECT_EQ(AttributePicture(1, 6, 1, 4),
              "1E 1E 1E 1E\n"
              "1E 1E 1E 1E\n"
              "1E 1E 1E 1E\n"
              "1E 1E 1E 1E\n"
              "02 02 08 08\n"
              "02 02 02 02");
    EXPECT_EQ(AttributePicture(1, 6, 74, 80),
              "1E 1E 1E 1E 02 02 02\n"
              "1E 1E 1E 1E 08 08 02\n"
              "1E 1E 1E 1E 08 08 02\n"
              "1E 1E 1E 1E 08 08 02\n"
              "08 08 08 08 08 08 02\n"
              "02 02 02 02 02 02 02");
}

TEST_F(Frame, ShadowsPastTheEdgeAreClipped) {
    FillBackdrop();
    DrawFrame(60, 20, 79, 25, 14, 1, '.', "");
    CastShadow(60, 20, 79, 25);  // row 26 and column 81 do not exist
    EXPECT_EQ(Picture(19, 25, 58, 80),
              "░░░░░░░░░░░░░░░░░░░░░░░\n"
              "░░╔══════════════════╗░\n"
              "░░║..................║░\n"
              "░░║..................║░\n"
              "░░║..................║░\n"
              "░░║..................║░\n"
              "░░╚══════════════════╝░");
    // Of the two shadow columns, 80 and 81, only 80 is on the screen, and it darkens from row 21,
    // one below the window's top. The shadow's row would be 26, so nothing of it appears.
    EXPECT_EQ(AttributePicture(19, 25, 76, 80),
              "02 02 02 02 02\n"
              "1E 1E 1E 1E 02\n"
              "1E 1E 1E 1E 08\n"
              "1E 1E 1E 1E 08\n"
              "1E 1E 1E 1E 08\n"
              "1E 1E 1E 1E 08\n"
              "1E 1E 1E 1E 08");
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
        // The later frames are narrower than the first ones; without the reset, the old border
        // would still stand in columns 6 to 12.
        ResetScreen();
        DrawFrame(c.x1, 1, c.x2, 3, 14, 1, ' ', c.title);
        EXPECT_EQ(Picture(1, 1, c.x1, c.x1 + 15), c.top);
    }
}

// Negative counts give an empty text and 300 is cut to 255. No screen is involved, so this needs
// no fixture.
TEST(Replicate, KeepsWithinATextsCapacity) {
    EXPECT_EQ(ui::Replicate('x', 3).View(), "xxx");
    EXPECT_EQ(ui::Replicate('x', 0).View(), "");
    EXPECT_EQ(ui::Replicate('x', -2).View(), "");
    EXPECT_EQ(ui::Replicate('x', 300).length, 255);
}

TEST_F(Frame, HidingRemembersTheShapeAndShowingGivesItBack) {
    SetCursorShape(0x0D0E);
    ui::SetCursorVisible(false);
    // Hiding sets the high byte to 20h and keeps the low byte, 0Eh.
    EXPECT_EQ(GetCursorShape(), 0x200E);
    EXPECT_TRUE(IsCursorHidden(GetCursorShape()));
    ui::SetCursorVisible(true);
    EXPECT_EQ(GetCursorShape(), 0x0D0E);
    ui::SetCursorVisible(true);  // showing does not change what is remembered
    EXPECT_EQ(GetCursorShape(), 0x0D0E);
}

TEST_F(Frame, QuitProgramLeavesABlankScreenAndTheCursorBack) {
    // Hiding first makes the shape in force the remembered one. QuitProgram gives back whatever
    // was remembered last, which could otherwise be a shape left by another test.
    ui::SetCursorVisible(false);
    FillBackdrop();
    DrawFrame(10, 2, 70, 21, 14, 1, ' ', "");
    EXPECT_EQ(testsupport::EndCodeOf([] { ui::QuitProgram(); }), 0);
    EXPECT_TRUE(EveryCellIs({' ', 0x07}));
    EXPECT_EQ(GetCursorShape(), StartCursorShape);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

}  // namespace
