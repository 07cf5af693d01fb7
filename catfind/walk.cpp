// catfind/walk.cpp: the walk, as a reader's fresh path through the menus.
#include "catfind/walk.h"

#include <algorithm>
#include <map>

#include "catalogue/menu_list.h"
#include "platform/glyphs.h"

namespace catfind {

namespace {
// The items of the list just loaded, as shown: an empty list has the one empty item that
// Enter chooses.
std::vector<std::string> ShownItems(int count) {
    std::vector<std::string> items;
    for (int i = 1; i <= std::max(count, 1); ++i) {
        std::string_view text = catalogue::MenuList.display[i].View();
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
        std::string decoded;
        AppendDecoded(decoded, text);
        items.push_back(std::move(decoded));
    }
    return items;
}

struct Walker {
    Catalogue& catalogue;
    std::map<std::string, int> fileIndex;

    void AddLeaf(int first, int second, int third, int position) {
        std::string file(catalogue::FileNameTable[position].View());
        file += ".txt";
        const auto [known, added] =
            fileIndex.try_emplace(file, static_cast<int>(catalogue.files.size()));
        if (added) catalogue.files.push_back(file);
        catalogue.leaves.push_back({first, second, third, known->second, position});
    }
};

void AppendKeys(std::string& keys, int position) {
    for (int i = 1; i < position; ++i) keys += "Down ";
    keys += "Enter";
}
}  // namespace

// Code page 437 shows printable ASCII as itself.
constexpr bool AsciiShownAsItself() {
    for (int c = 0x20; c < 0x7F; ++c) {
        const std::string_view glyph = platform::GlyphTable[static_cast<std::size_t>(c)];
        if (glyph.size() != 1 || glyph[0] != static_cast<char>(c)) return false;
    }
    return true;
}
static_assert(AsciiShownAsItself());

void AppendDecoded(std::string& to, std::string_view bytes) {
    // Runs of printable ASCII go in whole: most of every line, and the one cost of a line that
    // draws no hit.
    const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t run =
            static_cast<std::size_t>(
                std::find_if_not(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(),
                                 printable) -
                bytes.begin()) -
            at;
        to.append(bytes.substr(at, run));
        at += run;
        if (at < bytes.size()) to += platform::GlyphTable[static_cast<unsigned char>(bytes[at++])];
    }
}

void WalkCatalogue(Catalogue& catalogue) {
    Walker walker{catalogue, {}};
    catalogue.top = ShownItems(catalogue::LoadMenuList(0, 0, 0));
    const int topCount = static_cast<int>(catalogue.top.size());
    catalogue.second.assign(static_cast<std::size_t>(topCount), {});
    for (int first = 1; first <= topCount; ++first) {
        // From a fresh start, the top menu first, then the list: the slots hold what a reader's
        // way there left, and nothing of another way.
        catalogue::ClearFileNameTable();
        catalogue::LoadMenuList(0, 0, 0);
        std::vector<std::string>& list = catalogue.second[static_cast<std::size_t>(first - 1)];
        list = ShownItems(catalogue::LoadMenuList(first, 0, 0));
        const int count = static_cast<int>(list.size());
        if (first != catalogue::ThirdLevelTopItem) {
            for (int second = 1; second <= count; ++second)
                walker.AddLeaf(first, second, 0, second);
            continue;
        }
        catalogue.third.assign(static_cast<std::size_t>(count), {});
        for (int second = 1; second <= count; ++second) {
            catalogue::ClearFileNameTable();
            catalogue::LoadMenuList(0, 0, 0);
            catalogue::LoadMenuList(first, 0, 0);
            std::vector<std::string>& third = catalogue.third[static_cast<std::size_t>(second - 1)];
            third = ShownItems(catalogue::LoadMenuList(first, second, 0));
            for (int p3 = 1; p3 <= static_cast<int>(third.size()); ++p3) {
                walker.AddLeaf(first, second, p3, p3);
            }
        }
    }
}

std::string LeafPath(const Catalogue& catalogue, const Leaf& leaf) {
    const auto at = [](const std::vector<std::string>& items, int position) -> const std::string& {
        return items[static_cast<std::size_t>(position - 1)];
    };
    std::string path = at(catalogue.top, leaf.first) + " > " +
                       at(catalogue.second[static_cast<std::size_t>(leaf.first - 1)], leaf.second);
    if (leaf.third != 0) {
        path += " > " + at(catalogue.third[static_cast<std::size_t>(leaf.second - 1)], leaf.third);
    }
    return path;
}

std::string LeafKeys(const Leaf& leaf) {
    std::string keys;
    AppendKeys(keys, leaf.first);
    keys += ' ';
    AppendKeys(keys, leaf.second);
    if (leaf.third != 0) {
        keys += ' ';
        AppendKeys(keys, leaf.third);
    }
    return keys;
}

std::string ViewerKeys(int line, int count) {
    // The viewer scrolls down until the last line stands on its bottom row, no further.
    const int downs = std::min(line - 1, std::max(0, count - std::min(count, ViewerRows)));
    std::string keys;
    for (int i = 0; i < downs; ++i) keys += i == 0 ? "Down" : " Down";
    return keys;
}

}  // namespace catfind
