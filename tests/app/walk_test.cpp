/*
 * Plays whole sessions of the program from scripted keys, then checks what is left on the screen
 * and the exit code. The fixture writes a catalogue of three menu levels and the texts its items
 * name; Run blanks the screen, queues the keys and has StartUp and then Walk run under EndCodeOf.
 * A script that stops short of leaving the program gives 255 with the last window still up, where
 * the helpers read it. A script that leaves gives 0, and a runtime error gives its own number.
 */
#include "app/walk.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/test_seams.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::DosLines;
using testsupport::Picture;

namespace {

// The s suffix matters: these keys are a 00h byte and a scan code, and a plain literal would end
// at that leading 00h.
const std::string Down = "\0\x50"s, F10 = "\0\x44"s, Esc = "\x1b", Enter = "\r";

// The top of the screen tells which window is up: a menu's first item row, or the viewer's
// first text row.
std::string MenuItem(int row) {
    // Columns 11 to 69 are the 59 characters of an item's display line.
    const std::string text = Picture(row, row, 11, 69);
    // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is
    // empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}
std::string TopicRow(int row) {
    const std::string text = Picture(row, row, 4, 73);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}
bool BarOn(int row) { return testsupport::AttributePicture(row, row, 11, 12) == "6E 6E"; }

class Walk : public testsupport::ScratchDirectory {
protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        // The three items under =030000 carry no #, so choosing one uses whatever name the slot of
        // its number holds. The lists with # have two items each: they fill slots 1 and 2 and
        // leave slot 3 alone.
        WriteFile("katalog.txt", DosLines({
                                     "Office",
                                     "Tools",
                                     "Plain",  //
                                     "=010000",
                                     "Letters#office",
                                     "Invoices#office",  //
                                     "=020000",
                                     "Editors",
                                     "Archivers",  //
                                     "=020100",
                                     "Small editor#edit",
                                     "Big editor#edit",  //
                                     "=020200",
                                     "Packer#arch",
                                     "Unpacker#arch",  //
                                     "=030000",
                                     "Reused",
                                     "Again",
                                     "Nameless",  //
                                     "=",
                                 }));
        // An item opens the section of its own number, so one line of text tells both the file and
        // the item: Invoices is item 2 of its list and shows =2= of office.
        WriteFile("office.txt", DosLines({"=1=", "Letters text", "=2=", "Invoices text", "="}));
        WriteFile("edit.txt", DosLines({"=1=", "Small text", "=2=", "Big text", "="}));
        WriteFile("arch.txt", DosLines({"=1=", "Packer text", "=2=", "Unpacker text", "="}));
    }

    // Starts the program on the keys; gives its exit code (255 when the keys ran out).
    int Run(const std::string& keys) {
        // Several runs share one process; without this a window left by the previous case could
        // pass for this one's.
        platform::ResetScreen();
        platform::ScriptKeys(keys);
        return testsupport::EndCodeOf([] {
            app::StartUp();
            app::Walk();
        });
    }
};

TEST_F(Walk, LeavesOpenTopicsAndEscGoesBackOneLevel) {
    struct Case {
        std::string name, keys;
        std::string menuItem, topicLine;  // what the screen shows when the keys run out
        int barRow;
    };
    // In the last case the first four keys load list 2,2, whose items put arch in slots 1 and 2.
    // Two Esc lead to the top menu with the bar on item 1, two Downs reach Plain, and its item 2
    // then opens section 2 of arch.
    const Case cases[] = {
        {"top menu", "", "Office", "", 3},
        {"a leaf under top item 1 opens at once", Enter + Down + Enter, "", "Invoices text", 0},
        {"under top item 2 a second-level item opens a menu", Down + Enter + Enter, "Small editor",
         "", 3},
        {"third-level leaf", Down + Enter + Down + Enter + Down + Enter, "", "Unpacker text", 0},
        {"Esc from the topic: the third-level menu, bar on item 1",
         Down + Enter + Enter + Down + Enter + Esc, "Small editor", "", 3},
        {"second Esc: the second level of top item 2, bar on item 1",
         Down + Enter + Down + Enter + Down + Enter + Esc + Esc, "Editors", "", 3},
        {"third Esc: the top menu", Down + Enter + Down + Enter + Enter + Esc + Esc + Esc, "Office",
         "", 3},
        {"a topic under top item 1 comes back to its list", Enter + Down + Enter + Esc, "Letters",
         "", 3},
        {"a leaf without # opens what an earlier list left in its slot: office",
         Enter + Esc + Down + Down + Enter + Down + Enter, "", "Invoices text", 0},
        {"a leaf without # opens what an earlier list left in its slot: arch",
         Down + Enter + Down + Enter + Esc + Esc + Down + Down + Enter + Down + Enter, "",
         "Unpacker text", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keys ran out while the program still wanted one, so the window under test has not
        // been cleared away.
        EXPECT_EQ(Run(c.keys), 255);
        // An empty menuItem marks a topic case; its barRow of 0 is not read.
        if (!c.menuItem.empty()) {
            EXPECT_EQ(MenuItem(3), c.menuItem);
            EXPECT_TRUE(BarOn(c.barRow));
        } else {
            EXPECT_EQ(TopicRow(2), c.topicLine);
        }
    }
}

TEST_F(Walk, EscInTheTopMenuAndF10EverywhereEndTheProgram) {
    struct Case {
        std::string name, keys;
    };
    const Case cases[] = {
        {"Esc in the top menu", Esc},
        {"F10 in the top menu", F10},
        {"F10 in a second-level menu", Enter + F10},
        {"F10 in a third-level menu", Down + Enter + Enter + F10},
        {"F10 in the viewer", Enter + Enter + F10},
        {"Esc back all the way", Down + Enter + Enter + Enter + Esc + Esc + Esc + Esc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.keys), 0);
        EXPECT_TRUE(testsupport::EveryCellIs({' ', 0x07}));
        EXPECT_EQ(platform::GetCursorShape(), platform::StartCursorShape);
        // Two of the cases go down to a third-level menu, and they too must end with this at 0.
        EXPECT_EQ(app::LevelChoice.third, 0);
    }
}

TEST_F(Walk, AnEmptySlotOpensTxtAndStopsWhenThereIsNone) {
    // Item 3 under top item 3 carries no "#", and no list set slot 3.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(Down + Down + Enter + Down + Down + Enter), 2);
    // The first 18 characters end just after the error number; the code location behind it is not
    // compared.
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 18), "Runtime error 002 ");
}

TEST_F(Walk, WithoutACatalogueNothingIsDrawn) {
    std::remove("katalog.txt");
    testing::internal::CaptureStdout();
    // The stop comes before the single key is used up, or the code would be 255.
    EXPECT_EQ(Run(Enter), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Runtime error 002 at 0001:0002.\r\n");
    EXPECT_TRUE(testsupport::EveryCellIs(platform::Cell{}));
}

}  // namespace
