// tests/support/test_support.h: what the tests share: a scratch directory to chdir into,
// a way to catch the program's end without ending the test, pictures of the screen, and a
// command-line tool's main run in the test's process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cells.h"

namespace testsupport {

// Thrown by the program-end hook: the code the program would have ended with.
struct ProgramEnded {
    int code;
};

// Runs body with the end hook installed and gives the exit code, or -1 when body returned.
int EndCodeOf(const std::function<void()>& body);

// Each test runs in a fresh directory of its own under TempDir(), removed afterwards.
class ScratchDirectory : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes exact bytes; subdirectories are created as needed.
    void WriteFile(const std::string& name, std::string_view bytes);

    std::filesystem::path directory;
    std::filesystem::path previous;
};

// Pictures of a rectangle of a screen, rows y1..y2 and columns x1..x2 (1-based, both ends
// included), of `screen` or of ScreenBuffer: a row a line, the lines joined by "\n" with none
// after the last, so that a failing EXPECT_EQ prints the two pictures row under row.
// Picture: each cell's glyph as the terminal shows it, GlyphTable's UTF-8 ("╔══\n║ a"); 00h
// and 20h both show as a blank.
std::string Picture(const platform::ScreenCells& screen, int y1, int y2, int x1, int x2);
std::string Picture(int y1, int y2, int x1, int x2);
// AttributePicture: each cell's attribute byte in two hex digits, separated by spaces
// ("1E 08\n08 02").
std::string AttributePicture(const platform::ScreenCells& screen, int y1, int y2, int x1, int x2);
std::string AttributePicture(int y1, int y2, int x1, int x2);
// For EXPECT_PRED_FORMAT2, where pictures are too big for EXPECT_EQ's escaped print (the whole
// terminal): whether two pictures are the same; where not, the failure prints both as they
// are, one above the other, each row numbered and the rows that differ marked with '>'.
testing::AssertionResult SamePicture(const char* shownExpression, const char* wantedExpression,
                                     std::string_view shown, std::string_view wanted);
// The picture of n rows alike: row, n times, a line each.
std::string Rows(std::string_view row, int n);
// Whether every cell of ScreenBuffer is `cell`, byte for byte (here a 00h is no space); where
// it is not, the failure shows both pictures of the whole screen.
testing::AssertionResult EveryCellIs(platform::Cell cell);
// text, n times over.
std::string Times(std::string_view text, int n);
// Lines joined with CR LF, each line ended: the catalogue's own format.
std::string DosLines(std::initializer_list<std::string_view> lines);
// The lines of text, without their line ends.
std::vector<std::string> LinesOf(const std::string& text);

// A command-line tool's main, run in the test's process: its exit code and what it wrote.
struct Outcome {
    int code;
    std::string out, err;
};
using ToolMain = int (*)(int argc, char** argv, std::ostream& out, std::ostream& err);
// Runs tool as the program `name` with these arguments.
Outcome RunTool(ToolMain tool, std::string name, std::vector<std::string> arguments);

}  // namespace testsupport
