#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/menu_list.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/test_seams.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::AttributePicture;
using testsupport::Picture;

namespace {

const std::string Down = "\0\x50"s, Up = "\0\x48"s, F10 = "\0\x44"s;

std::string Times(int n, const std::string& key) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
}

// The text of the item row, without its padding.
std::string ItemRow(int row) {
    const std::string text = Picture(row, row, 11, 69);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The attribute picture of a row inside the window, columns 11..69, all in attr.
std::string InsideRow(std::string_view attr) {
    return testsupport::Times(std::string(attr) + " ", 58) + std::string(attr);
}

// The item row the bar covers, 0 for none, -1 for more than one.
int BarRow() {
    int found = 0;
    for (int row = 3; row <= 20; ++row) {
        if (AttributePicture(row, row, 11, 69) == InsideRow("6E")) found = found ? -1 : row;
    }
    return found;
}

class Menu : public testsupport::ScratchDirectory {
protected:
    // A catalogue whose top list has `count` items "item 1", "item 2", ...
    void LoadItems(int count) {
        std::string bytes;
        for (int i = 1; i <= count; ++i) bytes += "item " + std::to_string(i) + "\r\n";
        WriteFile("katalog.txt", bytes + "=\r\n");
        platform::ResetScreen();
        ASSERT_EQ(catalogue::LoadMenuList(0, 0, 0), count);
    }

    // Runs the menu on the keys; gives its result, or the exit code the program ended with
    // (255 when the keys ran out) as 1000 + code.
    int Run(int count, const std::string& keys) {
        platform::ScriptKeys(keys);
        int result = -1;
        const int end = testsupport::EndCodeOf([&] { result = ui::RunMenu(count); });
        return end >= 0 ? 1000 + end : result;
    }
};

TEST_F(Menu, MovesTheBarAndScrollsWithinTheList) {
    struct Case {
        int count;
        std::string keys;
        int result, barRow;
        std::string top, bottom;  // the rows 3 and 20
    };
    const Case cases[] = {
        {5, "", 1000 + 255, 3, "item 1", ""},
        {5, Times(4, Down) + "\r", 5, 7, "item 1", ""},
        {5, Times(5, Down) + "\r", 5, 7, "item 1", ""},
        {1, Down + Up + " ", 1, 3, "item 1", ""},
        {18, Times(20, Down) + "\r", 18, 20, "item 1", "item 18"},
        {19, Times(20, Down) + "\r", 19, 20, "item 2", "item 19"},
        {30, Times(17, Down) + "\r", 18, 20, "item 1", "item 18"},
        {30, Times(18, Down) + "\r", 19, 20, "item 2", "item 19"},
        {30, Times(40, Down) + "\r", 30, 20, "item 13", "item 30"},
        {30, Times(18, Down) + Times(17, Up) + "\r", 2, 3, "item 2", "item 19"},
        {30, Times(18, Down) + Times(18, Up) + "\r", 1, 3, "item 1", "item 18"},
        {30, Up + Up + "\r", 1, 3, "item 1", "item 18"},
        {99, Times(120, Down) + "\x1b", 0, 20, "item 82", "item 99"},
        {99, Times(120, Down) + Times(3, Up) + " ", 96, 17, "item 82", "item 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.keys.size() << " key bytes");
        LoadItems(c.count);
        EXPECT_EQ(Run(c.count, c.keys), c.result);
        EXPECT_EQ(BarRow(), c.barRow);
        EXPECT_EQ(ItemRow(3), c.top);
        EXPECT_EQ(ItemRow(20), c.bottom);
    }
}

TEST_F(Menu, KeysWithoutAMeaningDoNothing) {
    LoadItems(30);
    // Letters and digits; the capitals whose codes are the scan codes of F10, Up and Down;
    // other extended keys (PgDn, Home, F1, Ctrl+Down); 00h before Esc, Enter and Space.
    const std::string idle = "dj1DHP\x03\x09"s + "\0\x51"s + "\0\x47"s + "\0\x3b"s + "\0\x91"s +
                             "\0\x1b"s + "\0\x0d"s + "\0\x20"s;
    EXPECT_EQ(Run(30, Down + idle + "\r"), 2);
    EXPECT_EQ(BarRow(), 4);
}

TEST_F(Menu, EscGivesNothingChosenEnterAndSpaceTheSelection) {
    LoadItems(5);
    EXPECT_EQ(Run(5, Down + Down + "\x1b"), 0);
    EXPECT_EQ(Run(5, Down + Down + "\r"), 3);
    EXPECT_EQ(Run(5, Down + Down + " "), 3);
    EXPECT_EQ(Run(5, "\r"), 1);  // every call starts on the first item again
}

TEST_F(Menu, AnEmptyListShowsNoBarAndKeepsTheSelectionInTheTable) {
    LoadItems(0);
    EXPECT_EQ(Run(0, Down + Down + Up + "\r"), 1);
    EXPECT_EQ(BarRow(), 0);
    EXPECT_EQ(Picture(3, 20, 10, 70), testsupport::Rows("║" + std::string(59, ' ') + "║", 18));
    EXPECT_EQ(AttributePicture(3, 20, 11, 69), testsupport::Rows(InsideRow("1E"), 18));
    EXPECT_EQ(Run(0, Down + " "), 1);
    EXPECT_EQ(Run(0, "\x1b"), 0);
}

TEST_F(Menu, DrawsTheWindowWithItsShadowOnTheBackdrop) {
    LoadItems(5);
    Run(5, "");
    EXPECT_EQ(Picture(1, 4, 8, 18),
              "░░░░░░░░░░░\n"
              "░░╔════════\n"
              "░░║item 1  \n"
              "░░║item 2  ");
    EXPECT_EQ(AttributePicture(1, 4, 8, 13),
              "02 02 02 02 02 02\n"
              "02 02 1E 1E 1E 1E\n"
              "02 02 1E 6E 6E 6E\n"
              "02 02 1E 1E 1E 1E");
    EXPECT_EQ(Picture(2, 4, 68, 74),
              "══╗░░░░\n"
              "  ║░░░░\n"
              "  ║░░░░");
    EXPECT_EQ(AttributePicture(2, 4, 68, 74),
              "1E 1E 1E 02 02 02 02\n"
              "6E 6E 1E 08 08 02 02\n"
              "1E 1E 1E 08 08 02 02");
    EXPECT_EQ(AttributePicture(21, 23, 8, 14),
              "02 02 1E 1E 1E 1E 1E\n"
              "02 02 02 02 08 08 08\n"
              "02 02 02 02 02 02 02");
}

TEST_F(Menu, F10EndsTheProgramWithABlankScreen) {
    LoadItems(5);
    EXPECT_EQ(Run(5, Down + F10), 1000);
    EXPECT_TRUE(testsupport::EveryCellIs({' ', 0x07}));
}

}  // namespace
