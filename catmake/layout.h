// catmake/layout.h: the pieces every block's layout is made of, for render.cpp and table.cpp:
// a run of inlines gathered into text, text filled to a width, lines prefixed and parted. All
// of it works on code page 437 bytes, a byte a column, but for Gather, which gives UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "catmake/lines.h"

struct cmark_node;

namespace catmake {

constexpr char Horizontal = '\xC4';  // ─
// A block quote or a list item narrows its blocks only while they keep this many columns:
// deeper nesting is laid out flush, so that no line ever passes the width. A table's field
// hangs its value after its label only while the value keeps as many.
constexpr std::size_t MinimumWidth = 20;

// The literal text of a code block, an HTML block or an inline; empty for none.
std::string_view Literal(cmark_node* node);

// utf8 appended to text, tabs and line ends as spaces: the layout makes its own lines.
void AppendSpaced(std::string& text, std::string_view utf8);

// How a run of inlines is gathered: as a paragraph shows them, or as the plain text of
// InlineText.
enum class Inlines { Shown, Plain };

// The UTF-8 text of node's inlines, appended to text. Shown keeps hard breaks as "\n" and
// gives links their address; inline HTML is dropped either way.
void Gather(cmark_node* node, Inlines mode, std::string& text);

// Words (runs of bytes between spaces) filled greedily to width; a word wider than width is
// split at width, beginning on a line of its own.
void Fill(std::string_view text, std::size_t width, Lines& out);

// A blank line before the next block, unless it comes first since begin or one stands there.
void Separate(Lines& out, std::size_t begin);

// The line at begin gets first before it, the lines after it that are not empty indent spaces.
void PrefixLines(Lines& out, std::size_t begin, std::string_view first, std::size_t indent);

void TrimEnd(std::string& line);

}  // namespace catmake
