// catalogue/menu_list.cpp: the catalogue's lists.
#include "catalogue/menu_list.h"

#include <algorithm>
#include <charconv>

#include "platform/text_file.h"

namespace catalogue {

namespace {
// Turns one list of the catalogue into padded display lines and a table of topic names.
// LoadMenuList reopens the file, skips to the key SectionKey builds, then takes lines through
// ReadListLine and splits them with SplitItemLine. Both tables outlive a load, but only the
// display is emptied past the new count.
MenuListData menuList;
FileNameSlots fileNameTable;
// Stays open from one list load to the next; each load opens it again from its first line.
platform::TextFile catalogueFile;
}  // namespace

const MenuListData& MenuList = menuList;
const FileNameSlots& FileNameTable = fileNameTable;

void ClearFileNameTable() {
    for (FileName& slot : fileNameTable) slot.length = 0;
}

Text<3> TwoDigits(int n) {
    Text<3> digits;
    if (n < 10) platform::AppendText(digits, "0");
    char buffer[12];
    // Twelve bytes hold any 32-bit int with its sign, so error needs no test.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, n);
    platform::AppendText(digits, {buffer, static_cast<std::size_t>(end - buffer)});
    return digits;
}

KeyText SectionKey(int p1, int p2, int p3) {
    KeyText key = platform::MakeText<7>("=");
    for (const int position : {p1, p2, p3}) platform::AppendText(key, TwoDigits(position).View());
    return key;
}

Text<platform::TextCapacity> Spaces(int n) {
    Text<platform::TextCapacity> spaces;
    spaces.length = std::clamp(n, 0, platform::TextCapacity);
    spaces.bytes.fill(' ');
    return spaces;
}

bool ReadListLine(platform::TextFile& file, platform::Line& line) {
    line = platform::ReadLine(file);
    return !BeginsWithEquals(line.View()) && !platform::AtEnd(file);
}

ItemParts SplitItemLine(std::string_view line) {
    const std::size_t hash = line.find('#');
    if (hash == std::string_view::npos) return {line, false, {}};
    return {line.substr(0, hash), true, line.substr(hash + 1)};
}

int LoadMenuList(int p1, int p2, int p3) {
    platform::OpenText(catalogueFile, CatalogueFileName);
    // The top list has no key line: it starts at the file's first line, so nothing is skipped.
    const bool found = p1 + p2 + p3 == 0 || platform::SkipToLineStartingWith(
                                                catalogueFile, SectionKey(p1, p2, p3).View());
    int count = 0;
    platform::Line line;
    // The count is tested before the read, so after 99 items no further line is consumed.
    while (found && count < MenuItemCapacity && ReadListLine(catalogueFile, line)) {
        ++count;
        const ItemParts item = SplitItemLine(line.View());
        // An item without "#" leaves in its slot the name an earlier load put there.
        if (item.hasName) platform::SetText(fileNameTable[count], item.name);
        DisplayLine& entry = menuList.display[count];
        platform::SetText(entry, item.text.substr(0, MenuLineWidth));
        // "Top item one" has 12 characters, so 47 spaces bring it to 59.
        platform::AppendText(entry, Spaces(MenuLineWidth - entry.length).View());
    }
    menuList.count = count;
    // Without this, a shorter list would still carry the tail of a longer one loaded before it.
    for (int i = count + 1; i <= DisplayCapacity; ++i) menuList.display[i].length = 0;
    return count;
}

}  // namespace catalogue
