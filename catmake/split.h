// catmake/split.h: a section too long for the viewer, in parts.
#pragma once

#include <vector>

#include "catmake/lines.h"

namespace catmake {

// A section longer than the viewer takes (catalogue::TopicLineCapacity lines), in parts of at
// most that many, each ending at a blank line where one stands in its last fifth; the blank
// lines at a cut are dropped. A section that fits is one part.
std::vector<Lines> SplitSection(Lines lines);

}  // namespace catmake
