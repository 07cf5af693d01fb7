// catmake/outline.h: the menus a Markdown source describes. A level-1 heading is a top item, a
// level-2 heading an item under the level 1 before it, and under the second top item only a
// level-3 heading an item under the level 2 before it. A leaf (a level 2 under any other top
// item, or a level 3) has for its section everything under it up to the next heading of level 1
// to 3; deeper headings are headings of its text.
#pragma once

#include <string>
#include <vector>

#include "catmake/messages.h"
#include "catmake/render.h"
#include "catmake/source.h"

namespace catmake {

// One item of a menu, ready to be written.
struct Entry {
    std::string text;          // code page 437, as the menu shows it: at most 59 characters
    Lines lines;               // a leaf's section
    std::vector<Entry> items;  // a menu's items: a top item's, or under the second top item a
                               // second-level item's
};

struct Outline {
    std::vector<Entry> top;
    std::vector<std::string> files;  // every file read: the source and its includes
};

// The menus and sections of the source, its includes read and laid out. Every fault is a
// message; with an error among them the outline is not to be written.
void BuildOutline(const SourceFile& source, Outline& outline, Messages& messages);

}  // namespace catmake
