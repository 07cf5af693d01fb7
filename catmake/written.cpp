// catmake/written.cpp: text shown as it is written.
#include "catmake/written.h"

#include <string>

#include "catmake/cp437.h"
#include "catmake/layout.h"

namespace catmake {

namespace {

// One line as written, converted piece by piece between tabs, so that the tab stops are
// counted on the columns the converted text takes. Trailing spaces show as nothing.
std::string ExpandTabs(std::string_view utf8) {
    std::string line;
    line.reserve(utf8.size());
    for (std::size_t at = 0;;) {
        const std::size_t tab = utf8.find('\t', at);
        line += ToCp437(utf8.substr(at, tab - at));
        if (tab == std::string::npos) break;
        line.append(TabStop - line.size() % TabStop, ' ');
        at = tab + 1;
    }
    TrimEnd(line);
    return line;
}

// A line as written that is wider than width, on lines of width: broken after the last space
// that fits, where the line has one, else at width; nothing is reflowed or lost but the space.
void WrapWritten(std::string_view rest, std::size_t width, Lines& out) {
    while (rest.size() > width) {
        std::size_t cut = rest.rfind(' ', width);
        const bool atSpace =
            cut != std::string_view::npos && cut > 0 && rest.find_first_not_of(' ') < cut;
        if (!atSpace) cut = width;
        std::string line(rest.substr(0, cut));
        TrimEnd(line);
        out.push_back(std::move(line));
        rest.remove_prefix(cut + (atSpace ? 1 : 0));
    }
    out.emplace_back(rest);
}

// The length of the line end at text[at], one of ends: CR LF is one, and so is a form feed
// right before a line end (a page break on a line of its own is that line's end).
std::size_t LineEndLength(std::string_view text, std::size_t at) {
    std::size_t length = 1;
    if (text[at] == '\f' && at + 1 < text.size() &&
        (text[at + 1] == '\n' || text[at + 1] == '\r')) {
        ++length;
        ++at;
    }
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++length;
    return length;
}

}  // namespace

void LayOutText(std::string_view utf8, std::string_view ends, std::size_t width, Lines& out,
                std::vector<int>* lineOf) {
    const std::size_t begin = out.size();
    int line = 1;
    while (!utf8.empty()) {
        const std::size_t end = utf8.find_first_of(ends);
        WrapWritten(ExpandTabs(utf8.substr(0, end)), width, out);
        if (lineOf != nullptr) lineOf->resize(out.size() - begin, line);
        if (end == std::string::npos) break;
        const std::size_t length = LineEndLength(utf8, end);
        if (utf8.substr(end, length).find_first_of("\r\n") != std::string::npos) ++line;
        utf8.remove_prefix(end + length);
    }
    while (out.size() > begin && out.back().empty()) out.pop_back();
    std::size_t first = begin;
    while (first < out.size() && out[first].empty()) ++first;
    if (lineOf != nullptr) {
        lineOf->resize(out.size() - begin);
        lineOf->erase(lineOf->begin(),
                      lineOf->begin() + static_cast<std::ptrdiff_t>(first - begin));
    }
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(begin),
              out.begin() + static_cast<std::ptrdiff_t>(first));
}

}  // namespace catmake
