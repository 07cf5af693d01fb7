#include "tests/support/test_support.h"

#include <unistd.h>

#include <fstream>

#include "platform/program_end.h"
#include "platform/screen.h"

namespace testsupport {

namespace {
[[noreturn]] void ThrowEnd(int code) { throw ProgramEnded{code}; }

// The few glyphs the screens use, for readable pictures; other bytes as themselves.
std::string GlyphOf(std::uint8_t ch) {
    switch (ch) {
        case 0xB0:
            return "░";
        case 0xC9:
            return "╔";
        case 0xBB:
            return "╗";
        case 0xC8:
            return "╚";
        case 0xBC:
            return "╝";
        case 0xCD:
            return "═";
        case 0xBA:
            return "║";
        default:
            return std::string(1, static_cast<char>(ch));
    }
}
}  // namespace

int EndCodeOf(const std::function<void()>& body) {
    platform::SetProgramEndHook(ThrowEnd);
    int code = -1;
    try {
        body();
    } catch (const ProgramEnded& ended) {
        code = ended.code;
    }
    platform::SetProgramEndHook(nullptr);
    return code;
}

void ScratchDirectory::SetUp() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    directory = std::filesystem::path(testing::TempDir()) /
                (std::string("catbrowse_") + info->test_suite_name() + "_" + info->name() + "_" +
                 std::to_string(getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
}

void ScratchDirectory::TearDown() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
}

void ScratchDirectory::WriteFile(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = directory / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RowText(int y, int x1, int x2) {
    std::string text;
    for (int x = x1; x <= x2; ++x) {
        text += GlyphOf(platform::ScreenBuffer[platform::CellIndex(x, y)].ch);
    }
    return text;
}

std::string RowAttributes(int y, int x1, int x2) {
    std::string text;
    for (int x = x1; x <= x2; ++x) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X",
                      platform::ScreenBuffer[platform::CellIndex(x, y)].attr);
        text += hex;
    }
    return text;
}

std::string Times(std::string_view text, int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += text;
    return all;
}

std::string DosLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace testsupport
