// catmake/split.cpp: where a long section is cut.
#include "catmake/split.h"

#include <cstddef>

#include "catalogue/topic.h"

namespace catmake {

std::vector<Lines> SplitSection(Lines lines) {
    constexpr auto Capacity = static_cast<std::size_t>(catalogue::TopicLineCapacity);
    std::vector<Lines> parts;
    std::size_t from = 0;
    while (lines.size() - from > Capacity) {
        std::size_t cut = from + Capacity;
        for (std::size_t at = cut; at > from + Capacity * 4 / 5; --at) {
            if (lines[at].empty()) {
                cut = at;
                break;
            }
        }
        parts.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(from),
                           lines.begin() + static_cast<std::ptrdiff_t>(cut));
        from = cut;
        while (from < lines.size() && lines[from].empty()) ++from;
    }
    parts.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    return parts;
}

}  // namespace catmake
