// catmake/line_range.cpp: an include's line range read and applied.
#include "catmake/line_range.h"

#include <algorithm>
#include <numeric>

namespace catmake {

namespace {
constexpr std::size_t NumberDigits = 9;  // a line number past that is no line of any file read

bool IsNumber(std::string_view text) {
    // The cap of nine digits keeps NumberOf within int: the largest number it builds is
    // 999,999,999, which also stays below ToTheEnd.
    return !text.empty() && text.size() <= NumberDigits &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A number or nothing, as either end of a range may be left out.
bool IsEnd(std::string_view text) { return text.empty() || IsNumber(text); }

int NumberOf(std::string_view text) {
    return std::accumulate(text.begin(), text.end(), 0,
                           [](int number, char c) { return number * 10 + (c - '0'); });
}
}  // namespace

LineRange SplitLineRange(std::string& path) {
    const std::size_t colon = path.rfind(':');
    if (colon == std::string::npos || colon == 0) return {};
    const std::string_view last = std::string_view(path).substr(colon + 1);
    if (!IsEnd(last)) return {};
    const std::size_t before = path.rfind(':', colon - 1);
    const std::string_view first =
        before == std::string::npos ? std::string_view{}
                                    : std::string_view(path).substr(before + 1, colon - before - 1);
    LineRange range{true, 1, ToTheEnd};
    std::size_t cut = colon;
    if (before != std::string::npos && before > 0 && IsEnd(first)) {
        if (first.empty() && last.empty()) return {};
        if (!first.empty()) range.first = NumberOf(first);
        if (!last.empty()) range.last = NumberOf(last);
        cut = before;
    } else {
        if (last.empty()) return {};
        range.first = range.last = NumberOf(last);
    }
    path.resize(cut);
    return range;
}

std::string RangeText(const LineRange& range) {
    if (range.first == range.last) return std::to_string(range.first);
    return std::to_string(range.first) + ":" +
           (range.last == ToTheEnd ? "" : std::to_string(range.last));
}

std::string RangeFault(const LineRange& range) {
    if (range.first == 0 || range.last == 0) return "asks for line 0: lines are counted from 1";
    if (range.last < range.first) {
        return "asks for lines " + std::to_string(range.first) + " to " +
               std::to_string(range.last) + ", which end before they begin";
    }
    return {};
}

// Relies on lineStarts holding an entry after a final line end: "a\nb\n" has starts 0, 2 and 4, so
// 3 - 1 = 2 lines, while "a\nb" has 0 and 2, also 2 lines.
int LineCount(const SourceFile& file) {
    if (file.text.empty()) return 0;
    const bool ended = file.text.back() == '\n' || file.text.back() == '\r';
    return static_cast<int>(file.lineStarts.size()) - (ended ? 1 : 0);
}

void KeepLines(SourceFile& file, const LineRange& range) {
    const auto lines = static_cast<std::size_t>(LineCount(file));
    const auto first = static_cast<std::size_t>(range.first);
    if (range.last != ToTheEnd && static_cast<std::size_t>(range.last) < lines) {
        const auto last = static_cast<std::size_t>(range.last);
        file.text.resize(file.lineStarts[last]);
        // The entry kept past the last line equals the new text size, so LineCount still counts
        // right.
        file.lineStarts.resize(last + 1);
    }
    // A range that starts past the end of the file blanks all of its text.
    const std::size_t blankEnd =
        first - 1 < file.lineStarts.size() ? file.lineStarts[first - 1] : file.text.size();
    for (std::size_t at = 0; at < blankEnd; ++at) {
        if (file.text[at] != '\n' && file.text[at] != '\r') file.text[at] = ' ';
    }
}

}  // namespace catmake
