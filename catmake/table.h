// catmake/table.h: a table, as cmark-gfm's table extension parses it, laid out in columns that
// fit the width, each as wide as its content and, narrowed, still as wide as its longest word
// where the width allows; when even narrowed columns would not fit, its rows are stacked, each
// cell a "Header: value" line. The addresses of its links stand in numbered notes under it.
#pragma once

#include <cstddef>

#include "catmake/layout.h"
#include "catmake/lines.h"

struct cmark_node;

namespace catmake {

// The footnotes its cells cite go into footnotes.
void LayOutTable(cmark_node* node, std::size_t width, Lines& out, FootnoteList& footnotes);

}  // namespace catmake
