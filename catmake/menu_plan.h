// catmake/menu_plan.h: the menus of a catalogue before their text is laid out: the headings that
// make the items, and under each leaf the blocks of its section. A source's headings make a
// plan (outline.cpp), and so do the chapters of an included document (chapters.h) and a book's
// summary or folders (book.h). Every node stands in the parsed document of its own file, which
// the plan keeps, so that what is said of a node names that file's own line.
#pragma once

#include <deque>
#include <map>
#include <string_view>
#include <vector>

#include "catmake/source.h"

struct cmark_node;

namespace catmake {

struct Leaf {
    cmark_node* heading = nullptr;
    std::vector<cmark_node*> blocks;  // all of one file
};
struct Second {
    Leaf leaf;                      // under a top item other than the second, the item is a leaf
    std::vector<Leaf> thirds;       // under the second top item, its items
    cmark_node* ownText = nullptr;  // under the second top item, text before its first item
};
struct Top {
    cmark_node* heading = nullptr;
    std::vector<Second> seconds;
};

struct MenuPlan {
    std::vector<Top> tops;
    std::deque<SourceFile> files;  // read for the plan beside the source: its nodes point in
    std::map<const cmark_node*, const SourceFile*> documents;  // each parsed document's file
};

// Keeps a file in the plan, for as long as the nodes of its document are used.
const SourceFile& KeepFile(MenuPlan& plan, SourceFile file);

// Parses file, which outlives the plan (the source) or is kept in it, as its document.
cmark_node* AddDocument(MenuPlan& plan, const SourceFile& file);

// The file a node of a document of the plan stands in.
const SourceFile& FileOf(const MenuPlan& plan, cmark_node* node);

// The file of a leaf's text: that of its blocks, which may be another than its heading's.
const SourceFile& TextFileOf(const MenuPlan& plan, const Leaf& leaf);

// A heading for an item that its file names otherwise (a title of front matter, a link's
// text, a file's name): "# text" as though it stood at line of file, its marks of Markdown
// escaped, so that the item shows the text as it is and a message about it names that line.
cmark_node* MadeHeading(MenuPlan& plan, const SourceFile& file, int line, std::string_view text);

// The level of a heading block; 0 for any other block.
int HeadingLevel(cmark_node* node);

// The top-level blocks of a document.
std::vector<cmark_node*> TopBlocks(cmark_node* document);

}  // namespace catmake
