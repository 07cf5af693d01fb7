/*
 * Helpers for the tests: they run code under controlled conditions and turn what it leaves behind
 * into values a test can compare. Pictures are built from screen cells by one shared routine, with
 * rows joined by line feeds and none after the last, and SamePicture splits two such texts again
 * to mark the rows that differ. The screen buffer, the program end hook and the working directory
 * are state of the whole process, so the helpers that change the last two put them back
 * afterwards.
 */
#include "tests/support/test_support.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/glyphs.h"
#include "platform/screen.h"
#include "platform/test_seams.h"

namespace testsupport {

namespace {
// Throwing unwinds out of the code that asked to end, so control gets back to EndCodeOf instead of
// the process stopping.
[[noreturn]] void ThrowEnd(int code) { throw ProgramEnded{code}; }
}  // namespace

int EndCodeOf(const std::function<void()>& body) {
    platform::SetProgramEndHook(ThrowEnd);
    // Stays -1 when body returns without asking the program to end.
    int code = -1;
    try {
        body();
    } catch (const ProgramEnded& ended) {
        code = ended.code;
    }
    platform::SetProgramEndHook(nullptr);
    return code;
}

// Suite, test and process id make up the directory's name, so test processes running at once don't
// share one. Anything left under the same name is removed first, so each test starts with an empty
// directory.
void ScratchDirectory::SetUp() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    directory = std::filesystem::path(testing::TempDir()) /
                (std::string("catbrowse_") + info->test_suite_name() + "_" + info->name() + "_" +
                 std::to_string(getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    // Must be read before the change below, since TearDown returns to it.
    previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
}

void ScratchDirectory::TearDown() {
    // Leave the directory before removing it: some systems refuse to delete a current directory,
    // and others would leave the process in one that is gone.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
}

void ScratchDirectory::WriteFile(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = directory / name;
    // Lets name hold subdirectories, as in "sub/file".
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends and other bytes exactly as given.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
// The rectangle of screen, a cell at a time: each row's cells joined by `between`, the rows
// by "\n".
template <typename Show>
std::string PictureOf(const platform::ScreenCells& screen, int y1, int y2, int x1, int x2,
                      std::string_view between, Show show) {
    // Coordinates count from 1 and both ends are included. A bad rectangle fails the test without
    // stopping it, so the caller goes on with an empty picture.
    if (!platform::IsOnScreen(x1, y1) || !platform::IsOnScreen(x2, y2) || x1 > x2 || y1 > y2) {
        ADD_FAILURE() << "no rectangle of the screen: rows " << y1 << ".." << y2 << ", columns "
                      << x1 << ".." << x2;
        return "";
    }
    std::string picture;
    for (int y = y1; y <= y2; ++y) {
        if (y > y1) picture += '\n';
        for (int x = x1; x <= x2; ++x) {
            if (x > x1) picture += between;
            show(picture, screen[platform::CellIndex(x, y)]);
        }
    }
    return picture;
}
}  // namespace

std::string Picture(const platform::ScreenCells& screen, int y1, int y2, int x1, int x2) {
    return PictureOf(screen, y1, y2, x1, x2, "", [](std::string& picture, platform::Cell cell) {
        // Bytes that share a glyph look the same here, so equal pictures don't prove equal bytes.
        picture += platform::GlyphTable[cell.ch];
    });
}

std::string Picture(int y1, int y2, int x1, int x2) {
    return Picture(platform::ScreenBuffer, y1, y2, x1, x2);
}

std::string AttributePicture(const platform::ScreenCells& screen, int y1, int y2, int x1, int x2) {
    return PictureOf(screen, y1, y2, x1, x2, " ", [](std::string& picture, platform::Cell cell) {
        static constexpr char digits[] = "0123456789ABCDEF";
        // High half first: attribute 0x1F gives "1F".
        picture += digits[cell.attr >> 4];
        picture += digits[cell.attr & 0x0F];
    });
}

std::string AttributePicture(int y1, int y2, int x1, int x2) {
    return AttributePicture(platform::ScreenBuffer, y1, y2, x1, x2);
}

testing::AssertionResult SamePicture(const char* shownExpression, const char* wantedExpression,
                                     std::string_view shown, std::string_view wanted) {
    if (shown == wanted) return testing::AssertionSuccess();
    // The rows are views into the caller's text, so nothing is copied. "a\nb" gives two rows, and
    // an empty picture gives one empty row.
    const auto split = [](std::string_view picture) {
        std::vector<std::string_view> rows;
        for (std::size_t end; (end = picture.find('\n')) != std::string_view::npos;) {
            rows.push_back(picture.substr(0, end));
            picture.remove_prefix(end + 1);
        }
        rows.push_back(picture);
        return rows;
    };
    const std::vector<std::string_view> shownRows = split(shown);
    const std::vector<std::string_view> wantedRows = split(wanted);
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << shownExpression << " differs from " << wantedExpression << " in the rows marked >";
    const auto print = [&failure](const char* name, const std::vector<std::string_view>& rows,
                                  const std::vector<std::string_view>& others) {
        failure << "\n" << name << ":";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            char number[24];
            std::snprintf(number, sizeof number, "%3zu ", i + 1);
            failure << "\n"
                    << (i < others.size() && rows[i] == others[i] ? ' ' : '>') << number << rows[i];
        }
    };
    print(shownExpression, shownRows, wantedRows);
    print(wantedExpression, wantedRows, shownRows);
    return failure;
}

// Joined as the pictures are: Rows("ab", 2) is "ab\nab", and n of 0 gives "".
std::string Rows(std::string_view row, int n) {
    std::string picture;
    for (int i = 0; i < n; ++i) {
        if (i > 0) picture += '\n';
        picture += row;
    }
    return picture;
}

testing::AssertionResult EveryCellIs(platform::Cell cell) {
    const auto name = [](platform::Cell c) {
        char text[16];
        std::snprintf(text, sizeof text, "%02Xh in %02Xh", c.ch, c.attr);
        return std::string(text);
    };
    std::string others;  // the first few, by place: a 00h looks like a space in the picture
    int count = 0;
    for (int y = 1; y <= platform::ScreenHeight; ++y) {
        for (int x = 1; x <= platform::ScreenWidth; ++x) {
            const platform::Cell& each = platform::ScreenBuffer[platform::CellIndex(x, y)];
            if (each == cell) continue;
            // Counting goes on past the four cells listed, so the message gives the full number.
            if (++count <= 4) {
                others += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + name(each);
            }
        }
    }
    if (count == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << count << " cells are not " << name(cell) << ":" << others << (count > 4 ? " ..." : "")
           << "; the screen shows\n"
           << Picture(1, platform::ScreenHeight, 1, platform::ScreenWidth) << "\nin\n"
           << AttributePicture(1, platform::ScreenHeight, 1, platform::ScreenWidth);
}

std::string Times(std::string_view text, int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += text;
    return all;
}

// The last line gets its CR LF too.
std::string DosLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Splits at LF only, so a CR stays at the end of its line. A final LF adds no empty line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Outcome RunTool(ToolMain tool, std::string name, std::vector<std::string> arguments) {
    // The name goes in before any pointer is taken, because inserting moves the strings and would
    // leave earlier pointers stale.
    arguments.insert(arguments.begin(), std::move(name));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // As for main, argv ends in a null pointer that argc leaves out: two arguments give argc 3 and
    // four entries.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int code = tool(static_cast<int>(arguments.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

}  // namespace testsupport
