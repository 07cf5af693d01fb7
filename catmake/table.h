// catmake/table.h: a table, as cmark-gfm's table extension parses it, laid out in columns that
// fit the width, each narrowed as little as it can be; when even narrowed columns would not
// fit, its rows are stacked, each cell a "Header: value" line.
#pragma once

#include <cstddef>

#include "catmake/layout.h"
#include "catmake/lines.h"

struct cmark_node;

namespace catmake {

// The footnotes its cells cite go into footnotes.
void LayOutTable(cmark_node* node, std::size_t width, Lines& out, FootnoteList& footnotes);

}  // namespace catmake
