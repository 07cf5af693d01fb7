// catmake/outline.h: the menus a Markdown source describes. A level-1 heading is a top item, a
// level-2 heading an item under the level 1 before it, and under the second top item only a
// level-3 heading an item under the level 2 before it. A leaf (a level 2 under any other top
// item, or a level 3) has for its section everything under it up to the next heading of level 1
// to 3; deeper headings are headings of its text.
#pragma once

#include <string>
#include <vector>

#include "catmake/includes.h"
#include "catmake/menu_plan.h"
#include "catmake/messages.h"
#include "catmake/pieces.h"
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
// message; with an error among them the outline is not to be written. A chapters line
// (chapters.h) under a menu heading makes items of that menu; the title of the source's front
// matter is the top item over a first level-2 heading.
// A source without include or chapters lines is parsed a piece at a time, each of at least
// pieceBytes where a heading lets it end (pieces.h); 0 parses it whole, as one document.
void BuildOutline(const SourceFile& given, Outline& outline, Messages& messages,
                  std::size_t pieceBytes = PieceBytes);

// A run's reading, begun with the file named on the command line.
Reading StartReading(const SourceFile& source, Messages& messages);

// The menus and sections of a plan made otherwise (book.h), with the same rules as a source's;
// a fault of the whole catalogue (no top item) is said at the first line of source.
void BuildPlannedOutline(const SourceFile& source, Reading& reading, MenuPlan& plan,
                         Outline& outline);

}  // namespace catmake
