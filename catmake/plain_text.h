// catmake/plain_text.h: a file of plain text as the lines of a topic section: its paragraphs
// refilled where they are wider than the viewer, what was laid out by hand kept as written.
#pragma once

#include <string>
#include <string_view>

#include "catmake/lines.h"
#include "catmake/render.h"
#include "catmake/source.h"

namespace catmake {

// Marks the start of the rest of a line laid out by hand that was too wide for the viewer.
constexpr std::string_view ContinuationMark = "\xAF ";  // »

// Text in UTF-8 with the attributes a pager would show taken off: overstrike (c BS c is bold,
// _ BS c underlined) as the letter alone, escape sequences (SGR's ESC [ ... m among them)
// dropped. The viewer shows no attributes, and as text they would be garbage. No line end
// is taken away, so every line keeps its place.
std::string DropAttributes(std::string_view utf8);
// The same for a file read: its text and its lines.
void DropAttributes(SourceFile& file);

// Plain text in UTF-8, as DropAttributes leaves it: lines ended by LF, CR LF, CR or a form feed
// (a page break), tabs expanded to TabStop columns; blank lines at its ends, and spaces at the
// ends of lines, dropped. A paragraph (lines between blank lines, its first line's indent and
// the rest's kept) with a line wider than TextWidth is refilled to it. A line laid out by hand
// (columns parted by runs of spaces, a diagram, a command, an example brought in by a line
// that ends in ":") is kept as written; one wider than TextWidth goes on to the next lines
// after ContinuationMark, and a rule is shortened to TextWidth. Its lines follow
// the lines before with a blank line between, as a block does. The text begins at sourceLine
// of its file: the notes give the file's line of the first line guarded.
void RenderPlainText(std::string_view utf8, Lines& lines, RenderNotes& notes, int sourceLine);

}  // namespace catmake
