/*
 * Checks the line that a runtime error puts out, from its text to the end code. One test formats
 * the line from an error number and a location, one lays such a line over a buffer of screen
 * cells, and one runs the whole stop with standard output captured, comparing both the output and
 * the code.
 */
#include "platform/program_end.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/test_support.h"

using testsupport::EndCodeOf;

namespace {

TEST(ErrorLine, ReadsAsTheRuntimeErrorOfDos) {
    struct Case {
        int number;
        platform::ErrorLocation where;
        std::string_view line;
    };
    static constexpr Case cases[] = {
        {2, {platform::Service::OpenFile, 2}, "Runtime error 002 at 0001:0002.\r\n"},
        {162, {platform::Service::ReadFile, 0x4B}, "Runtime error 162 at 0002:004B.\r\n"},
        {5, {}, "Runtime error 005 at 0000:0000.\r\n"},
    };
    for (const Case& c : cases) {
        char line[40];
        const int length = platform::FormatErrorLine(c.number, c.where, line);
        // The view is cut by the returned length, so the check needs no NUL after the text.
        EXPECT_EQ(std::string_view(line, static_cast<std::size_t>(length)), c.line);
    }
}

// The line on the screen changes the characters of the cells it covers and none of their
// colours, wrapping after column 80; one that would make the screen scroll writes nothing.
TEST(ErrorLine, PutInCellsKeepsEachCellsColours) {
    struct Case {
        const char* what;
        int column, row;
        int end;  // the cell after the line, or -1
    };
    static constexpr std::string_view text = "Runtime error 002 at 0001:0002.";
    static constexpr int length = static_cast<int>(text.size());
    // The text is 31 characters. From column 70 it covers 11 cells of row 13 and 20 of row 14;
    // from column 50 of row 25 it ends in column 80, and from column 51 its last character has no
    // cell.
    static constexpr Case cases[] = {
        {"mid-row", 10, 5, platform::CellIndex(10, 5) + length},
        {"wraps onto the next row", 70, 13, platform::CellIndex(70, 13) + length},
        {"after a write into column 80", 81, 3, platform::CellIndex(1, 4) + length},
        {"ends on the last cell", 81 - length, 25, platform::CellCount},
        {"one past the last cell", 82 - length, 25, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScreenCells cells{};
        for (int k = 0; k < platform::CellCount; ++k) {
            // Neighbouring cells get different attributes, so a colour taken from the next cell
            // would show.
            cells[static_cast<std::size_t>(k)] = {0xB0, static_cast<std::uint8_t>(k % 128)};
        }
        const platform::ScreenCells before = cells;
        EXPECT_EQ(platform::PutLineInCells(cells, c.column, c.row, text), c.end);
        // For a refused line, first lies past the last cell, so no cell counts as covered and the
        // whole buffer must equal the copy.
        const int first = c.end < 0 ? platform::CellCount : c.end - length;
        for (int k = 0; k < platform::CellCount; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const bool covered = k >= first && k < first + length;
            const std::uint8_t want =
                covered ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(k - first)])
                        : before[i].ch;
            ASSERT_EQ(cells[i].ch, want) << "cell " << k;
            ASSERT_EQ(cells[i].attr, before[i].attr) << "cell " << k;
        }
    }
}

TEST(ErrorLine, ErrorStopWritesTheLineAndEndsWithTheNumber) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(EndCodeOf([] { platform::ErrorStop(152, {platform::Service::Terminal, 6}); }), 152);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Runtime error 152 at 0003:0006.\r\n");
}

}  // namespace
