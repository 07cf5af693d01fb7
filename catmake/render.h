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

// Lines laid out elsewhere (plain text) appended as a block's are: a blank line between them
// and the lines before, and a line that begins with "=" guarded. Each from sourceLine, or,
// with lineOf, from sourceLine - 1 + its own line of the text.
void AppendBlock(Lines& laid, Lines& lines, RenderNotes& notes, int sourceLine,
                 const std::vector<int>* lineOf = nullptr);

// The text of a heading's inlines as one line of plain UTF-8: emphasis dropped, code spans and
// links as their text, images as their alternative text, line breaks as spaces.
std::string InlineText(cmark_node* heading);

}  // namespace catmake
