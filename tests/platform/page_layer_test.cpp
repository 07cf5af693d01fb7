// The page layer's pure parts: rows cut into runs of one look, and the page's key names.
#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <string_view>
#include <vector>

#include "platform/web/cell_runs.h"
#include "platform/web/error_numbers.h"
#include "platform/web/page_keys.h"

using namespace std::literals;

namespace platform {
namespace {

struct ShownRun {
    int attr;
    int firstColumn;
    int columns;
    std::string text;
    friend bool operator==(const ShownRun&, const ShownRun&) = default;
};

void PrintTo(const ShownRun& run, std::ostream* out) {
    *out << "{attr " << run.attr << ", column " << run.firstColumn << ", " << run.columns
         << " cells, \"" << run.text << "\"}";
}

std::vector<ShownRun> RunsOf(const ScreenCells& cells, int row) {
    RowRuns runs;
    runs.count = 99;  // a stale count from a row before must not survive
    CutRow(cells, row, runs);
    std::vector<ShownRun> found;
    for (int k = 0; k < runs.count; ++k) {
        const CellRun& run = runs.runs[k];
        found.push_back({run.attr, run.firstColumn, run.columns,
                         std::string(runs.text.data() + run.textBegin,
                                     static_cast<std::size_t>(run.textLength))});
    }
    return found;
}

// Writes text's bytes from column 1 of a row in attr.
void Put(ScreenCells& cells, int row, int column, std::string_view bytes, std::uint8_t attr) {
    for (const char c : bytes)
        cells[CellIndex(column++, row)] = {static_cast<std::uint8_t>(c), attr};
}

TEST(CellRuns, CutsARowWhereTheAttributeChanges) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string_view, std::uint8_t>> pieces;  // from column 1 on
        std::vector<ShownRun> runs;
    };
    const std::string blanks70(70, ' ');
    const Case cases[] = {
        {"a blank row is one run", {}, {{0x07, 1, 80, std::string(80, ' ')}}},
        {"a menu row: frame, item, frame, backdrop",
         {{"\xB0", 0x17}, {"\xBA", 0x1E}, {"Item", 0x6E}, {"\xBA", 0x1E}, {"\xB0\xB0", 0x08}},
         {{0x17, 1, 1, "░"},
          {0x1E, 2, 1, "║"},
          {0x6E, 3, 4, "Item"},
          {0x1E, 7, 1, "║"},
          {0x08, 8, 2, "░░"},
          {0x07, 10, 71, std::string(71, ' ')}}},
        // The terminal shows no blink: a cell that differs only in it stays in the run.
        {"the blink bit is dropped",
         {{"ab", 0x9E}, {"c", 0x1E}},
         {{0x1E, 1, 3, "abc"}, {0x07, 4, 77, std::string(77, ' ')}}},
        {"the same look again after another is a run of its own",
         {{"a", 0x1E}, {"b", 0x6E}, {"c", 0x1E}},
         {{0x1E, 1, 1, "a"},
          {0x6E, 2, 1, "b"},
          {0x1E, 3, 1, "c"},
          {0x07, 4, 77, std::string(77, ' ')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenCells cells{};
        int column = 1;
        for (const auto& [bytes, attr] : c.pieces) {
            Put(cells, 7, column, bytes, attr);
            column += static_cast<int>(bytes.size());
        }
        EXPECT_EQ(RunsOf(cells, 7), c.runs);
    }
}

// Each code page 437 byte as the terminal layer shows it: controls as their pictures, 00h and
// FFh as blanks, every other byte its glyph; 80 three-byte glyphs fill the text room exactly.
TEST(CellRuns, GivesEachByteItsGlyphsCharacter) {
    struct Case {
        std::string_view bytes;
        std::string text;
    };
    const Case cases[] = {
        {"\x00\x01\x07\x08\x09\x0A\x0D\x1A\x1B\x7F"sv, " ☺•◘○◙♪→←⌂"},
        {"\x80\xB0\xC9\xCD\xBB\xDB\xE1\xFF"sv, "Ç░╔═╗█ß\u00A0"},
        {"plain ASCII stays", "plain ASCII stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScreenCells cells{};
        Put(cells, 25, 1, c.bytes, 0x1E);
        const std::vector<ShownRun> runs = RunsOf(cells, 25);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].text, c.text);
        EXPECT_EQ(runs[0].columns, static_cast<int>(c.bytes.size()));
    }
    ScreenCells full{};
    full.fill({0xB1, 0x71});  // ▒, three bytes each, on every cell
    const std::vector<ShownRun> runs = RunsOf(full, 1);
    ASSERT_EQ(runs.size(), 1u);
    std::string shades;
    for (int k = 0; k < ScreenWidth; ++k) shades += "▒";
    EXPECT_EQ(runs[0], (ShownRun{0x71, 1, 80, shades}));
}

TEST(CellRuns, TellsWhichRowsDiffer) {
    ScreenCells a{};
    ScreenCells b{};
    b[CellIndex(80, 3)].attr = 0x1E;  // the last cell of row 3
    b[CellIndex(1, 4)].ch = 'x';      // the first of row 4
    for (int row = 1; row <= ScreenHeight; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(RowDiffers(a, b, row), row == 3 || row == 4);
    }
}

TEST(PageKeys, MapsTheSixKeysAndNothingElse) {
    struct Case {
        std::string_view name;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"ArrowUp", {0x00, 0x48}},
        {"ArrowDown", {0x00, 0x50}},
        {"F10", {0x00, 0x44}},
        {"Enter", {0x0D}},
        {" ", {0x20}},
        {"Escape", {0x1B}},
        // Keys that do nothing: letters whose codes are scan codes, other arrows and function
        // keys, a name's case or old spelling, and names that only begin like a key.
        {"D", {}},
        {"H", {}},
        {"P", {}},
        {"ArrowLeft", {}},
        {"PageDown", {}},
        {"F1", {}},
        {"F10 ", {}},
        {"escape", {}},
        {"Esc", {}},
        {"Up", {}},
        {"Spacebar", {}},
        {"Tab", {}},
        {"", {}},
        {"Enter\0"sv, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        std::uint8_t codes[PageKeyCodeCapacity] = {0xEE, 0xEE};
        const int count = PageKeyCodes(c.name, codes);
        ASSERT_EQ(count, static_cast<int>(c.codes.size()));
        for (int k = 0; k < count; ++k) EXPECT_EQ(codes[k], c.codes[k]);
    }
}

// Natively the C library's numbers are Linux's: the table's Linux side must give each back.
TEST(ErrorNumbers, GivesTheLinuxNumberOfEachFileError) {
    for (const int error : {EPERM, ENOENT, EIO, ENXIO, EBADF, EACCES, ENODEV, ENOTDIR, EISDIR,
                            ENFILE, EMFILE, ENAMETOOLONG, ELOOP}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(LinuxErrorNumber(error), error);
    }
    EXPECT_EQ(LinuxErrorNumber(ENOENT), 2);
    EXPECT_EQ(LinuxErrorNumber(0), 0);
    EXPECT_EQ(LinuxErrorNumber(9999), 9999);
}

}  // namespace
}  // namespace platform
