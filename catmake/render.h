// catmake/render.h: Markdown blocks, as cmark-gfm parses them, laid out as the lines of a
// topic section: code page 437 bytes, at most TextWidth columns each, nothing cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catmake/lines.h"

struct cmark_node;

namespace catmake {

// What a rendering did that the author may want to know of.
struct RenderNotes {
    int guarded = 0;         // lines that began with "=" and were given a leading space
    int firstGuardLine = 0;  // the source line of the block of the first of them
};

// Appends one block: a paragraph, a list, a block quote, a code block, an HTML block, a
// heading (drawn as a heading of the text, whatever its level), a thematic break or a table.
// A blank line stands between it and the lines before, if any.
void RenderBlock(cmark_node* block, Lines& lines, RenderNotes& notes);

// Text shown as written, in UTF-8: lines ended by LF, CR LF, CR or a form feed (a page
// break), tabs expanded to TabStop columns, a line longer than TextWidth wrapped onto the next
// lines; blank lines at its ends, and spaces at the ends of lines, dropped. Its lines follow
// the lines before with a blank line between, as a block does. The text begins at sourceLine
// of its file: the notes give the file's line of the first line guarded.
void RenderPlainText(std::string_view utf8, Lines& lines, RenderNotes& notes, int sourceLine);

// A section longer than the viewer takes (catalogue::TopicLineCapacity lines), in parts of at
// most that many, each ending at a blank line where one stands in its last fifth; the blank
// lines at a cut are dropped. A section that fits is one part.
std::vector<Lines> SplitSection(Lines lines);

// The text of a heading's inlines as one line of plain UTF-8: emphasis dropped, code spans and
// links as their text, images as their alternative text, line breaks as spaces.
std::string InlineText(cmark_node* heading);

}  // namespace catmake
