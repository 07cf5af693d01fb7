// catalogue/menu_list.h: reads one menu list from the catalogue file "katalog.txt".
// Owns MenuList and FileNameTable: LoadMenuList overwrites both, the screens only read them.
// Positions are 1-based, so entry 0 of each table is never used.
#pragma once

#include <array>

#include "platform/text.h"
#include "platform/text_file.h"

namespace catalogue {

using platform::Text;

constexpr int MenuItemCapacity = 99;  // items taken from one list
constexpr int DisplayCapacity = 255;  // display entries; those past the count are empty
constexpr int MenuLineWidth = 59;     // every display line is exactly this wide
constexpr int DisplayTextCapacity = 75;
constexpr int FileNameCapacity = 6;
constexpr const char* CatalogueFileName = "katalog.txt";
// The top item whose second-level items lead to third-level menus; under the others they
// are leaves.
constexpr int ThirdLevelTopItem = 2;

using DisplayLine = Text<DisplayTextCapacity>;
using FileName = Text<FileNameCapacity>;

struct MenuListData {
    int count = 0;
    std::array<DisplayLine, DisplayCapacity + 1> display;  // display[1..255]
};
extern const MenuListData& MenuList;

// Slot i holds the topic file name of the last loaded item i that carried a "#". Never cleared.
using FileNameSlots = std::array<FileName, MenuItemCapacity + 1>;  // slots 1..99
extern const FileNameSlots& FileNameTable;

// Every slot empty, as the program starts: for a tool that walks the menus as a reader's fresh
// start does, path after path. The browser itself never calls it.
void ClearFileNameTable();

using KeyText = Text<7>;

// "=" and the three positions as two digits each: "=020500".
KeyText SectionKey(int p1, int p2, int p3);
// The decimal digits of n, with a "0" in front when n < 10.
Text<3> TwoDigits(int n);
// n spaces; empty when n <= 0.
Text<platform::TextCapacity> Spaces(int n);

// Reads the top list (all three 0) or the list under SectionKey(p1, p2, p3) into MenuList and
// gives its count. A key that no line carries gives an empty list.
int LoadMenuList(int p1, int p2, int p3);

// An item line: the text before the first "#", and the name after it (not yet cut to six).
struct ItemParts {
    std::string_view text;
    bool hasName = false;
    std::string_view name;
};
ItemParts SplitItemLine(std::string_view line);

// True when the line is not empty and its first character is "=": it ends a list.
inline bool BeginsWithEquals(std::string_view line) { return !line.empty() && line[0] == '='; }

// Reads the next line of a list or section into line. False at the list's end: a line that
// begins with "=", or the file's last line, which nothing follows and which is never taken.
bool ReadListLine(platform::TextFile& file, platform::Line& line);

}  // namespace catalogue
