// catmake/lines.h: the lines of a topic section, which every layout appends to: render.h's
// blocks and plain text, table.h's tables, and the pieces in layout.h they share.
#pragma once

#include <string>
#include <vector>

namespace catmake {

constexpr int TextWidth = 70;  // the columns the viewer shows of a line
constexpr int TabStop = 8;

// Lines of code page 437 text: each at most TextWidth bytes, none beginning with "=", none
// holding a control byte (00h-1Fh, 7Fh).
using Lines = std::vector<std::string>;

}  // namespace catmake
