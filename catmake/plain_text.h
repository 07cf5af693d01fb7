// catmake/plain_text.h: a file of plain text as the lines of a topic section.
#pragma once

#include <string_view>

#include "catmake/lines.h"
#include "catmake/render.h"

namespace catmake {

// Text shown as written, in UTF-8: lines ended by LF, CR LF, CR or a form feed (a page
// break), tabs expanded to TabStop columns, a line longer than TextWidth wrapped onto the next
// lines; blank lines at its ends, and spaces at the ends of lines, dropped. Its lines follow
// the lines before with a blank line between, as a block does. The text begins at sourceLine
// of its file: the notes give the file's line of the first line guarded.
void RenderPlainText(std::string_view utf8, Lines& lines, RenderNotes& notes, int sourceLine);

}  // namespace catmake
