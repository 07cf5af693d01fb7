// tests/support/test_support.h: what the tests share: a scratch directory to chdir into,
// a way to catch the program's end without ending the test, and screen pictures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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

// The characters of row y, columns x1..x2, as UTF-8 of their glyphs (box pieces, shades).
std::string RowText(int y, int x1, int x2);
// The attributes of row y, columns x1..x2, as two hex digits each: "1E1E6E".
std::string RowAttributes(int y, int x1, int x2);
// text, n times over.
std::string Times(std::string_view text, int n);
// Lines joined with CR LF, each line ended: the catalogue's own format.
std::string DosLines(std::initializer_list<std::string_view> lines);

}  // namespace testsupport
