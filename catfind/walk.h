// catfind/walk.h: every leaf of a catalogue, found as catbrowse's reader finds it, with the
// browser's own LoadMenuList: the top menu, a list under each top item, and under top item 2
// a third-level menu under each of its items. An empty menu leads on through its position 1,
// as Enter in an empty menu gives 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace catfind {

// A leaf: the positions that lead to it, and the section it opens.
struct Leaf {
    int first = 0, second = 0, third = 0;  // third is 0 under the top items but 2
    int file = 0;                          // into Catalogue::files
    int section = 0;                       // the leaf's own position
};

struct Catalogue {
    // Item texts as the menus show them, trailing blanks left out, decoded to UTF-8:
    std::vector<std::string> top;                  // [p1 - 1]
    std::vector<std::vector<std::string>> second;  // [p1 - 1][p2 - 1]
    std::vector<std::vector<std::string>> third;   // [p2 - 1][p3 - 1], under top item 2
    std::vector<std::string> files;                // the topic files, each once, as opened
    std::vector<Leaf> leaves;                      // in the order of the walk
};

// Walks katalog.txt in the current directory, which must open as a regular file.
void WalkCatalogue(Catalogue& catalogue);

// The item texts that lead to the leaf, joined by " > ".
std::string LeafPath(const Catalogue& catalogue, const Leaf& leaf);
// The keys that open the leaf from the top menu: "Down Enter Down Down Enter".
std::string LeafKeys(const Leaf& leaf);
// The keys that bring line `line` of a section of `count` lines onto the viewer's screen,
// from its first line; "" when it is there already.
std::string ViewerKeys(int line, int count);

// The viewer's text rows: a section of more lines scrolls.
constexpr int ViewerRows = 21;

// Each byte as its code page 437 glyph in UTF-8, control bytes as their pictures.
void AppendDecoded(std::string& to, std::string_view bytes);

}  // namespace catfind
