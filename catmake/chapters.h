// catmake/chapters.h: a document's chapters as items of a menu. A line "{{#chapters PATH}}"
// under a menu heading makes the top headings of the Markdown file PATH items of that menu,
// each with the text under it, as though the author had shifted the file's headings to fit;
// a book's summary and folders make chapters of their pages the same way (book.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catmake/includes.h"
#include "catmake/menu_plan.h"

namespace catmake {

// The path of a line that is a chapters line alone: "{{#chapters PATH}}", spaces around it.
std::optional<std::string> ChaptersPath(std::string_view line);

// What the chapters are to the menu they go into.
enum class ChapterRole {
    Leaves,  // items of a top item other than the second: deeper headings head their text
    Menus,   // items of the second top item: each a menu of its next level's headings
    Thirds,  // items of a menu of the second top item
};

// Reads the file an include at line of from names (ReadIncluded) and appends its chapters:
// to seconds for Leaves and Menus, to thirds for Thirds. The chapters are the headings of the
// highest level present, or, past a title (the one heading of that level, first, with the
// others after it), of the next; their deeper headings are headings of the text. Text before
// the first chapter is a warning, as no screen shows it. A file with no heading is one chapter
// under the title of its front matter, else under fallback; with neither, an error at the
// include.
void AddChapters(Reading& reading, MenuPlan& plan, const SourceFile& from, int line,
                 const std::string& path, ChapterRole role, cmark_node* fallback,
                 std::vector<Second>& seconds, std::vector<Leaf>& thirds);

}  // namespace catmake
