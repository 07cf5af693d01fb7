// fuzz/menu_list_fuzz.cpp: any catalogue bytes as katalog.txt, read as the top list and as the
// list of a key; the tables must have their shapes and hold what a plain model of the list
// format reads.
//
// Input: bytes 0 and 1 give the positions p1 and p2 (each modulo 100); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/menu_list.h"
#include "fuzz/fuzz_support.h"

namespace {

using catalogue::FileNameTable;
using catalogue::MenuList;
using fuzz::Check;

struct ExpectedItem {
    std::string display;
    bool hasFileName = false;
    std::string fileName;
};

// The list under key (or the top list for an empty key) as the model reads it.
std::vector<ExpectedItem> ReferenceList(const std::vector<std::string_view>& lines,
                                        std::string_view key) {
    std::size_t at = 0;
    if (!key.empty()) {
        while (at < lines.size() && !fuzz::StartsWith(lines[at], key)) ++at;
        if (at == lines.size()) return {};
        ++at;  // the key line itself
    }
    std::vector<ExpectedItem> items;
    // A line that begins with "=" ends the list, and the file's last line is never an item.
    for (; items.size() < catalogue::MenuItemCapacity && at + 1 < lines.size(); ++at) {
        std::string_view text = lines[at];
        if (!text.empty() && text[0] == '=') break;
        ExpectedItem item;
        if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
            item.hasFileName = true;
            item.fileName = std::string(text.substr(hash + 1, catalogue::FileNameCapacity));
            text = text.substr(0, hash);
        }
        item.display = std::string(text.substr(0, catalogue::MenuLineWidth));
        item.display.resize(catalogue::MenuLineWidth, ' ');
        items.push_back(item);
    }
    return items;
}

void CheckList(int count, const std::vector<ExpectedItem>& expected) {
    Check(count == MenuList.count, "LoadMenuList gives MenuList.count");
    Check(count >= 0 && count <= catalogue::MenuItemCapacity, "at most 99 items");
    for (int i = 1; i <= count; ++i) {
        Check(MenuList.display[i].length == catalogue::MenuLineWidth, "items are 59 wide");
    }
    for (int i = count + 1; i <= catalogue::DisplayCapacity; ++i) {
        Check(MenuList.display[i].IsEmpty(), "entries past the count are empty");
    }
    for (int i = 0; i <= catalogue::MenuItemCapacity; ++i) {
        const int length = FileNameTable[i].length;
        Check(length >= 0 && length <= catalogue::FileNameCapacity, "slots hold at most 6");
    }
    Check(static_cast<std::size_t>(count) == expected.size(), "as many items as the model reads");
    for (int i = 1; i <= count; ++i) {
        const ExpectedItem& item = expected[static_cast<std::size_t>(i - 1)];
        Check(MenuList.display[i].View() == item.display, "each item as the model reads it");
        if (item.hasFileName) {
            Check(FileNameTable[i].View() == item.fileName, "an item's # writes its slot");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterScratchDirectory();
    if (size < 2) return 0;
    const int p1 = data[0] % 100;
    const int p2 = data[1] % 100;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    fuzz::WriteScratchFile(catalogue::CatalogueFileName, bytes);
    const std::vector<std::string_view> lines = fuzz::ReferenceLines(bytes);

    CheckList(catalogue::LoadMenuList(0, 0, 0), ReferenceList(lines, ""));
    const std::string key(catalogue::SectionKey(p1, p2, 0).View());
    Check(key.size() == 7, "a key is = and six digits");
    const std::vector<ExpectedItem> expected =
        p1 + p2 == 0 ? ReferenceList(lines, "") : ReferenceList(lines, key);
    CheckList(catalogue::LoadMenuList(p1, p2, 0), expected);
    return 0;
}
