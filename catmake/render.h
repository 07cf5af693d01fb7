// catmake/render.h: Markdown blocks, as cmark-gfm parses them, laid out as the lines of a
// topic section: code page 437 bytes, at most TextWidth columns each, nothing cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catmake/layout.h"
#include "catmake/lines.h"

struct cmark_node;

namespace catmake {

// A code block with lines wider than the columns it was given.
struct WrappedCode {
    int line = 0;  // the block's place in its source
    int column = 0;
    int wide = 0;           // its lines that were wrapped
    std::size_t width = 0;  // the columns its code had
};

// The mark that begins each line a wrapped line of code goes on to, in the two columns code
// stands in from the prose: no code stands there, so the mark is never read as code, and the
// line keeps every column the code has. "»", in code page 437 (AFh) and in UTF-8 for messages:
// the nearest arrow above the control bytes, where "→" is.
constexpr std::string_view CodeContinued = "\xAF";
constexpr std::string_view CodeContinuedUtf8 = "\u00BB";

// What a rendering did that the author may want to know of, and the footnotes its text cites.
struct RenderNotes {
    int guarded = 0;         // lines that began with "=" and were given a leading space
    int firstGuardLine = 0;  // the source line of the block of the first of them
    std::vector<WrappedCode> wrappedCode;
    FootnoteList footnotes;  // cited so far, laid out by AppendFootnotes
};

// Appends one block: a paragraph, a list, a block quote, a code block, an HTML block, a
// heading (drawn as a heading of the text, whatever its level), a thematic break or a table.
// A blank line stands between it and the lines before, if any. A footnote's definition shows
// nothing in its place: AppendFootnotes lays out those the text cites.
void RenderBlock(cmark_node* block, Lines& lines, RenderNotes& notes);

// At the end of a section: the footnotes its blocks cited, under a short rule, each "[1] "
// before its text and its number the one its references show; then none are cited.
void AppendFootnotes(Lines& lines, RenderNotes& notes);

// Lines laid out elsewhere (plain text) appended as a block's are: a blank line between them
// and the lines before, and a line that begins with "=" guarded. Each from sourceLine, or,
// with lineOf, from sourceLine - 1 + its own line of the text.
void AppendBlock(Lines& laid, Lines& lines, RenderNotes& notes, int sourceLine,
                 const std::vector<int>* lineOf = nullptr);

// The text of a heading's inlines as one line of plain UTF-8: emphasis dropped, code spans and
// links as their text, images as their alternative text, line breaks as spaces.
std::string InlineText(cmark_node* heading);

}  // namespace catmake
