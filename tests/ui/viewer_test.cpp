/*
 * Runs the topic viewer on small catalogue files written for each test and checks its window,
 * scrolling, keys and treatment of control bytes. A test writes a section to t.txt, loads it, and
 * passes the line count from LoadTopic to the viewer together with a script of keys. Afterwards it
 * reads the result from the screen, which still shows the last state because the viewer does not
 * clear it when Esc closes it.
 */
#include "ui/viewer.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/topic.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/test_seams.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::AttributePicture;
using testsupport::Picture;
using testsupport::Times;

namespace {

// An extended key is two bytes, 00h and then a scan code. The s suffix matters: it keeps the
// length, whereas a plain C string would end at the leading 00h.
const std::string Down = "\0\x50"s, Up = "\0\x48"s, F10 = "\0\x44"s;

// LoadLines or a LoadTopic call must come before View, which takes only the number of lines and
// not the text. The base class supplies the scratch directory, so the relative name t.txt is
// enough.
class Viewer : public testsupport::ScratchDirectory {
protected:
    // A section of n lines "line 1", "line 2", ...
    int LoadLines(int n) {
        std::string bytes = "=1=\r\n";
        for (int i = 1; i <= n; ++i) bytes += "line " + std::to_string(i) + "\r\n";
        WriteFile("t.txt", bytes + "=\r\n");
        catalogue::NameTopicFile("t.txt");
        platform::ResetScreen();
        return catalogue::LoadTopic(1);
    }

    // Gives the exit code the program ended with, or -1 when the viewer returned.
    int View(int n, const std::string& keys) {
        // A script has to close the viewer itself, with Esc or F10; one that runs out ends the
        // program with code 255 instead.
        platform::ScriptKeys(keys);
        return testsupport::EndCodeOf([n] { ui::ViewTopic(n); });
    }
};

// The text in text row k (screen row k + 1), without padding.
std::string TextRow(int row) {
    // row is a screen row, so TextRow(2) is the first line under the top border. Columns 2 to 76
    // lie between the side borders at 1 and 77. A blank row gives an empty string, as npos + 1 is
    // 0.
    const std::string text = Picture(row, row, 2, 76);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(Viewer, WindowFitsTheSectionAndScrollsWithinIt) {
    struct Case {
        int lines;
        std::string keys;
        int bottomBorder;
        std::string first, last;  // the first and the last text row
    };
    const Case cases[] = {
        {3, Down + Down + Up + "\x1b", 5, "  line 1", "  line 3"},
        {21, Times(Down, 5) + "\x1b", 23, "  line 1", "  line 21"},
        {22, Times(Down, 5) + "\x1b", 23, "  line 2", "  line 22"},
        {100, Times(Down, 79) + "\x1b", 23, "  line 80", "  line 100"},
        {100, Times(Down, 90) + "\x1b", 23, "  line 80", "  line 100"},
        {100, Times(Down, 10) + Times(Up, 4) + "\x1b", 23, "  line 7", "  line 27"},
        {100, Up + "\x1b", 23, "  line 1", "  line 21"},
        {600, Times(Down, 600) + "\x1b", 23, "  line 500", "  line 520"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.keys.size() << " key bytes");
        const int n = LoadLines(c.lines);
        EXPECT_EQ(View(n, c.keys), -1);
        EXPECT_EQ(Picture(1, 1, 1, 3), "╔══");
        EXPECT_EQ(TextRow(2), c.first);
        EXPECT_EQ(TextRow(c.bottomBorder - 1), c.last);
        EXPECT_EQ(Picture(c.bottomBorder, c.bottomBorder + 2, 1, 3),
                  "╚══\n"
                  "░░░\n"
                  "░░░");
        EXPECT_EQ(Picture(c.bottomBorder - 1, c.bottomBorder + 1, 75, 79),
                  "  ║░░\n"
                  "══╝░░\n"
                  "░░░░░");
    }
}

TEST_F(Viewer, ThreeLinesAndTheirShadow) {
    View(LoadLines(3), "\x1b");
    EXPECT_EQ(Picture(1, 6, 1, 12),
              "╔═══════════\n"
              "║  line 1   \n"
              "║  line 2   \n"
              "║  line 3   \n"
              "╚═══════════\n"
              "░░░░░░░░░░░░");
    EXPECT_EQ(AttributePicture(4, 7, 1, 4),
              "1E 1E 1E 1E\n"
              "1E 1E 1E 1E\n"
              "02 02 08 08\n"
              "02 02 02 02");
    EXPECT_EQ(Picture(1, 6, 72, 80),
              "═════╗░░░\n"
              "     ║░░░\n"
              "     ║░░░\n"
              "     ║░░░\n"
              "═════╝░░░\n"
              "░░░░░░░░░");
    // The side shadow starts at row 2, one below the window's top, and covers columns 78 and 79;
    // row 6 is the shadow under the window.
    EXPECT_EQ(AttributePicture(1, 7, 75, 80),
              "1E 1E 1E 02 02 02\n"
              "1E 1E 1E 08 08 02\n"
              "1E 1E 1E 08 08 02\n"
              "1E 1E 1E 08 08 02\n"
              "1E 1E 1E 08 08 02\n"
              "08 08 08 08 08 02\n"
              "02 02 02 02 02 02");
}

// With no lines the borders touch, at rows 1 and 2, and the scroll keys have nothing to move.
TEST_F(Viewer, AnEmptySectionIsTwoBorderRows) {
    EXPECT_EQ(View(LoadLines(0), Down + Up + "\r \x1b"), -1);
    EXPECT_EQ(Picture(1, 4, 1, 4),
              "╔═══\n"
              "╚═══\n"
              "░░░░\n"
              "░░░░");
    EXPECT_EQ(AttributePicture(1, 4, 1, 4),
              "1E 1E 1E 1E\n"
              "1E 1E 1E 1E\n"
              "02 02 08 08\n"
              "02 02 02 02");
}

TEST_F(Viewer, OnlyEscAndF10Act) {
    const int n = LoadLines(30);
    // D, H and P are 44h, 48h and 50h, the scan codes of F10, Up and Down, but without the 00h
    // before them. The reverse case is 00h 1Bh, which must not count as Esc.
    const std::string idle = "\r DHPq1"s + "\0\x1b"s + "\0\x51"s + "\0\x3b"s;
    EXPECT_EQ(View(n, Down + idle), 255);  // the keys ran out: the viewer was still open
    EXPECT_EQ(TextRow(2), "  line 2");
    EXPECT_EQ(View(n, Down + F10), 0);
    EXPECT_TRUE(testsupport::EveryCellIs({' ', 0x07}));
}

// The literal is split after the escapes because c and d are hex digits: \x08c would be read as
// one escape.
TEST_F(Viewer, ControlBytesInTextActOnlyOnTheScreen) {
    // Line feeds walk down the screen from the line's own column, backspaces go left, and
    // a long enough run reaches the bottom row without leaving the screen.
    std::string bytes =
        "=1=\r\nab\x08"
        "c\x0a"
        "d\x07\r\n" +
        std::string(30, '\x0a') + "\r\n=\r\n";
    WriteFile("t.txt", bytes);
    catalogue::NameTopicFile("t.txt");
    platform::ResetScreen();
    const int n = catalogue::LoadTopic(1);
    // A bare 0Ah does not end a line: the one before d stays inside the first line, and the thirty
    // form the second.
    ASSERT_EQ(n, 2);
    View(n, "\x1b");
    // b went back under c; d is one row down, in the column after c.
    EXPECT_EQ(Picture(2, 3, 2, 7),
              "  ac  \n"
              "    d ");
    // The 07h after d rings instead of showing a glyph. Asking for at least one bell leaves open
    // how often the line is painted.
    EXPECT_GE(platform::TakePendingBells(), 1);
}

}  // namespace
