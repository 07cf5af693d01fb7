// catmake/written.h: text shown as it is written, for code blocks and plain text: its own line
// ends, tabs expanded on the columns the code page 437 text takes, a line too long for the
// width wrapped onto the next ones.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "catmake/lines.h"

namespace catmake {

// Text shown as written: its lines end at LF, CR LF, CR or another of ends, and one longer
// than width goes on to the next lines. Blank lines at its ends are dropped. With lineOf,
// the text's own line of each line laid out goes there too, counted from 1: a form feed
// ends a line laid out, but not a line of the file, as an editor counts them.
void LayOutText(std::string_view utf8, std::string_view ends, std::size_t width, Lines& out,
                std::vector<int>* lineOf = nullptr);

}  // namespace catmake
