// catmake/front_matter.h: YAML front matter, the settings that site generators read from the
// top of a Markdown file: a first line "---", its lines, and a line "---" or "..." that closes
// it. No screen shows it, so it is taken off every Markdown file read; its title stands in
// for a heading where the document has none.
#pragma once

#include <string>

#include "catmake/source.h"

namespace catmake {

struct FrontMatter {
    int lines = 0;      // from line 1, the closing line counted; 0 when the file has none
    std::string title;  // its "title:", UTF-8, quotes taken off; empty when it has none
    int titleLine = 0;
};

// A first line "---" with no line "---" or "..." after it opens no front matter: it is a
// thematic break of the text.
FrontMatter FindFrontMatter(const SourceFile& file);

// The front matter's lines made spaces, their line ends kept: blank lines, and every other
// line keeps its number and its columns.
void BlankFrontMatter(SourceFile& file, const FrontMatter& front);

// The file as a source is read: given itself, or, where it opens with front matter, a copy in
// stripped with its front matter blanked. front gets what FindFrontMatter found.
const SourceFile& WithoutFrontMatter(const SourceFile& given, SourceFile& stripped,
                                     FrontMatter& front);

}  // namespace catmake
