// catcheck/report.cpp: the length of a line as catbrowse's reader gives it.
#include "catcheck/report.h"

#include "platform/text.h"

namespace catcheck {

std::string CharactersPhrase(std::size_t length) {
    constexpr auto Capacity = static_cast<std::size_t>(platform::TextCapacity);
    return length >= Capacity ? "at least " + std::to_string(Capacity) : std::to_string(length);
}

}  // namespace catcheck
