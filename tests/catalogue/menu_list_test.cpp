/*
 * Checks how one menu list is read out of katalog.txt into the global MenuList and FileNameTable.
 * The list tests write a catalogue, call LoadMenuList with the numbers of a section key, and
 * compare the count it returns, the display lines through Items and the file names through Slot.
 * Both tables outlive a load, so the order of calls is part of some tests: display entries past
 * the new count must be emptied, while a file name stays until an item with # overwrites it.
 */
#include "catalogue/menu_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using namespace std::literals;
using catalogue::FileNameTable;
using catalogue::LoadMenuList;
using catalogue::MenuList;
using testsupport::DosLines;
using testsupport::EndCodeOf;

namespace {

// The text may have at most 59 characters: the subtraction is unsigned, and a longer one would
// wrap to a huge count.
std::string Padded(std::string_view text) {
    return std::string(text) + std::string(59 - text.size(), ' ');
}

// The display lines of the list just loaded, without their padding, checked to be 59 wide.
std::vector<std::string> Items() {
    // The lines are copied because the views point into MenuList, which the next load overwrites.
    // Entries count from 1.
    std::vector<std::string> items;
    for (int i = 1; i <= MenuList.count; ++i) {
        const std::string_view line = MenuList.display[i].View();
        EXPECT_EQ(line.size(), 59u) << "item " << i;
        // An all-blank line gives npos, which wraps to 0 here, so an empty item comes out as an
        // empty string.
        items.emplace_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    // Every caller thus also checks that nothing of an earlier, longer list is left behind the
    // current one.
    for (int i = MenuList.count + 1; i <= catalogue::DisplayCapacity; ++i) {
        EXPECT_TRUE(MenuList.display[i].IsEmpty()) << "entry " << i;
    }
    return items;
}

// A copy, so that names taken before a second load can be compared after it.
std::string Slot(int i) { return std::string(FileNameTable[i].View()); }

class MenuListTest : public testsupport::ScratchDirectory {
protected:
    void Catalogue(std::string_view bytes) { WriteFile("katalog.txt", bytes); }
};

const std::string SmallCatalogue = DosLines({
    "Office",
    "Tools",
    "=010000",
    "Letters#office",
    "Invoices#office",
    "=020000",
    "Editors",
    "Archivers",
    "=020100",
    "Small editor#edit",
    "=020200",
    "Packer#arch",
    "=",
});

// A key is = and three two-digit numbers, so 2, 5, 0 gives =020500. Spaces takes any count: a
// negative one gives none, and 300 is held to 255.
TEST(ListNames, KeysDigitsAndSpaces) {
    EXPECT_EQ(catalogue::SectionKey(3, 0, 0).View(), "=030000");
    EXPECT_EQ(catalogue::SectionKey(2, 5, 0).View(), "=020500");
    EXPECT_EQ(catalogue::SectionKey(99, 10, 0).View(), "=991000");
    EXPECT_EQ(catalogue::TwoDigits(7).View(), "07");
    EXPECT_EQ(catalogue::TwoDigits(12).View(), "12");
    EXPECT_EQ(catalogue::TwoDigits(0).View(), "00");
    EXPECT_EQ(catalogue::Spaces(3).View(), "   ");
    EXPECT_EQ(catalogue::Spaces(0).View(), "");
    EXPECT_EQ(catalogue::Spaces(-4).View(), "");
    EXPECT_EQ(catalogue::Spaces(300).length, 255);
}

TEST_F(MenuListTest, ReadsEveryLevelOfASmallCatalogue) {
    Catalogue(SmallCatalogue);
    struct Case {
        int p1, p2;
        std::vector<std::string> items;
    };
    // The numbers 0, 0 mean the top menu, read from the first line of the file; the others are
    // looked up by their key line.
    const Case cases[] = {
        {0, 0, {"Office", "Tools"}},
        {1, 0, {"Letters", "Invoices"}},
        {2, 0, {"Editors", "Archivers"}},
        {2, 1, {"Small editor"}},
        {2, 2, {"Packer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(catalogue::SectionKey(c.p1, c.p2, 0).View());
        EXPECT_EQ(LoadMenuList(c.p1, c.p2, 0), static_cast<int>(c.items.size()));
        EXPECT_EQ(Items(), c.items);
    }
    // The list loaded last is still in place: Packer and 53 spaces.
    EXPECT_EQ(MenuList.display[1].View(), Padded("Packer"));
}

TEST_F(MenuListTest, ListRules) {
    const std::string text59(59, 'x');
    std::vector<std::string> many;
    // 21 items more than a list takes; their numbers show that the first 99 are kept and not the
    // last.
    for (int i = 1; i <= 120; ++i) many.push_back("item " + std::to_string(i));
    std::string manyLines = "=010000\r\n";
    for (const std::string& item : many) manyLines += item + "\r\n";
    manyLines += "=\r\n";
    const std::vector<std::string> first99(many.begin(), many.begin() + 99);

    struct Case {
        std::string name, bytes;
        int p1;
        std::vector<std::string> items;
    };
    // A key is matched on a line's first seven characters, so text may follow it, and the next
    // line that begins with = ends the list. The file's last line never counts as an item: with LF
    // ends the whole file is that one line and nothing is left, and 1Ah ends the file after b, so
    // that only a remains.
    const Case cases[] = {
        {"first line begins with =", DosLines({"=010000", "a", "="}), 0, {}},
        {"text after the key",
         DosLines({"Top", "=030000 Languages", "C", "Pascal", "="}),
         3,
         {"C", "Pascal"}},
        {"only the first key line counts",
         DosLines({"=010000", "first", "=010000", "second", "="}),
         1,
         {"first"}},
        {"a short line never matches",
         DosLines({"=01000", "no", "=010000", "yes", "="}),
         1,
         {"yes"}},
        {"empty line is an empty item", DosLines({"a", "", "b", "="}), 0, {"a", "", "b"}},
        {"59 characters whole, 60 cut",
         DosLines({text59, text59 + "yz", "="}),
         0,
         {text59, text59}},
        {"text ends at the first #", DosLines({"A#b#c", "#abcdefgh", "="}), 0, {"A", ""}},
        {"the last line is never an item", "a\r\nb\r\nc"s, 0, {"a", "b"}},
        {"a closing line of its own", DosLines({"a", "=", "b"}), 0, {"a"}},
        {"LF line ends read as one line", "a\nb\n=\n"s, 0, {}},
        {"120 items give 99", manyLines, 1, first99},
        {"a key that no line carries", DosLines({"a", "=020000", "b", "="}), 4, {}},
        {"the key on the last line", DosLines({"a"}) + "=040000", 4, {}},
        {"1Ah ends the list early",
         "a\r\nb\r\n\x1a"
         "c\r\n=\r\n"s,
         0,
         {"a"}},
        {"empty file", ""s, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue(c.bytes);
        EXPECT_EQ(LoadMenuList(c.p1, 0, 0), static_cast<int>(c.items.size()));
        EXPECT_EQ(Items(), c.items);
    }
}

// The name is what follows the first #, cut to six characters with its spaces kept: #abcdefgh
// gives abcdef, and A#b#c gives b#c. A # with nothing after it still writes its slot, with an
// empty name.
TEST_F(MenuListTest, SlotsAreWrittenOnlyByItemsWithAHash) {
    Catalogue(DosLines({
        "=010000",
        "Editors#edit",
        "#abcdefgh",
        "A#b#c",
        "Four# sp ce",
        "Notes#",
        "=",
        "=020000",
        "no hash",
        "no hash",
        "no hash",
        "no hash",
        "Other#other",
        "=",
    }));
    LoadMenuList(1, 0, 0);
    const std::vector<std::string> slots = {Slot(1), Slot(2), Slot(3), Slot(4), Slot(5)};
    EXPECT_EQ(slots, (std::vector<std::string>{"edit", "abcdef", "b#c", " sp ce", ""}));
    LoadMenuList(2, 0, 0);  // items 1..4 leave their slots as the first list left them
    const std::vector<std::string> after = {Slot(1), Slot(2), Slot(3), Slot(4), Slot(5)};
    EXPECT_EQ(after, (std::vector<std::string>{"edit", "abcdef", "b#c", " sp ce", "other"}));
    LoadMenuList(9, 0, 0);  // no such list: no slot changes
    EXPECT_EQ(Slot(5), "other");
}

TEST_F(MenuListTest, EntriesPastTheCountAreEmptiedAfterALongerList) {
    Catalogue(DosLines({"a", "b", "c", "=010000", "x", "="}));
    EXPECT_EQ(LoadMenuList(0, 0, 0), 3);
    EXPECT_EQ(LoadMenuList(1, 0, 0), 1);
    // Items finds b and c gone from entries 2 and 3, not merely left out of the count.
    EXPECT_EQ(Items(), std::vector<std::string>{"x"});
}

TEST_F(MenuListTest, AMissingOrUnreadableCatalogueStops) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(EndCodeOf([] { LoadMenuList(0, 0, 0); }), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 18), "Runtime error 002 ");
    // A directory under the catalogue's name exists but cannot be read as a file, which gives
    // error 5 where a missing one gives 2.
    std::filesystem::create_directory("katalog.txt");
    testing::internal::CaptureStdout();
    EXPECT_EQ(EndCodeOf([] { LoadMenuList(1, 0, 0); }), 5);
    // The text is dropped; the call is needed to end the capture, as GoogleTest allows only one at
    // a time.
    testing::internal::GetCapturedStdout();
}

}  // namespace
