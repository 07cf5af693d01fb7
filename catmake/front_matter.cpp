// catmake/front_matter.cpp: front matter found, its title read, its lines blanked.
#include "catmake/front_matter.h"

#include <string_view>

namespace catmake {

namespace {
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A YAML scalar on one line: "double quoted" with its escapes of quote and backslash,
// 'single quoted' with '' for a quote, or plain up to a comment. A block scalar ("|", ">")
// or a value on the lines below gives no title.
std::string ScalarOf(std::string_view value) {
    value = Trimmed(value);
    std::string text;
    if (value.starts_with('"')) {
        for (std::size_t at = 1; at < value.size() && value[at] != '"'; ++at) {
            if (value[at] == '\\' && at + 1 < value.size()) ++at;
            text += value[at];
        }
        return text;
    }
    if (value.starts_with('\'')) {
        for (std::size_t at = 1; at < value.size(); ++at) {
            if (value[at] == '\'' && (at + 1 >= value.size() || value[at + 1] != '\'')) break;
            if (value[at] == '\'') ++at;
            text += value[at];
        }
        return text;
    }
    if (value.starts_with('|') || value.starts_with('>')) return {};
    const std::size_t comment = value.find(" #");
    return std::string(Trimmed(value.substr(0, comment)));
}
}  // namespace

FrontMatter FindFrontMatter(const SourceFile& file) {
    FrontMatter front;
    if (Trimmed(file.Line(1)) != "---" || !file.Line(1).starts_with("---")) return front;
    const int count = static_cast<int>(file.lineStarts.size());
    for (int k = 2; k <= count; ++k) {
        const std::string_view line = file.Line(k);
        const std::string_view trimmed = Trimmed(line);
        if ((trimmed == "---" || trimmed == "...") && line.starts_with(trimmed)) {
            front.lines = k;
            return front;
        }
        if (front.titleLine == 0 && line.starts_with("title:")) {
            front.title = ScalarOf(line.substr(6));
            if (!front.title.empty()) front.titleLine = k;
        }
    }
    return {};  // never closed
}

void BlankFrontMatter(SourceFile& file, const FrontMatter& front) {
    if (front.lines == 0) return;
    const std::size_t end = static_cast<std::size_t>(front.lines) < file.lineStarts.size()
                                ? file.lineStarts[static_cast<std::size_t>(front.lines)]
                                : file.text.size();
    for (std::size_t at = 0; at < end; ++at) {
        if (file.text[at] != '\n' && file.text[at] != '\r') file.text[at] = ' ';
    }
}

const SourceFile& WithoutFrontMatter(const SourceFile& given, SourceFile& stripped,
                                     FrontMatter& front) {
    front = FindFrontMatter(given);
    if (front.lines == 0) return given;
    stripped = given;
    BlankFrontMatter(stripped, front);
    return stripped;
}

}  // namespace catmake
