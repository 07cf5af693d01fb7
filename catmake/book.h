// catmake/book.h: books as authors keep them, besides a source of headings: an mdBook summary
// (SUMMARY.md), whose nested lists of links are the menus, and a folder tree, whose folders
// are the menus and whose files are the leaves. Each becomes a plan of menus (menu_plan.h)
// laid out under the same rules as a source's headings, and every message names the line
// of the summary or of the page that it is about. book.cpp reads a summary, tree.cpp a tree.
#pragma once

#include <string>

#include "catmake/messages.h"
#include "catmake/outline.h"
#include "catmake/source.h"

namespace catmake {

// Whether a source is a summary: named SUMMARY.md, as mdBook names it, or of a summary's
// shape: nothing but a title and part titles (level-1 headings), rules, and lists and
// paragraphs of links, one link to an item, with at least one link. Such a source, read as
// headings, would make no catalogue (it has no level-2 heading), so no working source is
// taken for a summary.
bool IsSummary(const SourceFile& source);

// The menus of a summary. Its top-level items (and links in paragraphs of their own, mdBook's
// prefix and suffix chapters) are the top menu and their nested items the items of each
// menu; under the second top item these are menus in turn, of the items nested in them. A
// nested item's page is a leaf titled by its link's text, its whole text laid out; a menu's
// own page, when it has no nested items, gives its chapters (chapters.h), else it is the menu's
// first leaf (under the second top item, a first menu of its chapters). A draft ("[Text]()")
// and a link out of the book are left out with a warning, a part title ("# Part") too; rules
// are passed over.
void BuildSummaryOutline(const SourceFile& given, Outline& outline, Messages& messages);

// The menus of a folder tree (see catmake(1)). output: the directory written to, whose
// catalogue files are no pages when it lies in the tree.
void BuildTreeOutline(const std::string& folder, const std::string& output, Outline& outline,
                      Messages& messages);

}  // namespace catmake
