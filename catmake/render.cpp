// catmake/render.cpp: Markdown blocks laid out as the lines of a topic section. Text goes
// through ToCp437 before it is measured, so that a byte is a column; the layout itself adds
// only spaces and a few box characters. A container lays out its blocks narrower straight into
// the lines it was given, then prefixes the lines they added: nesting copies no line.
#include "catmake/render.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "authoring/text.h"
#include "catalogue/topic.h"
#include "catmake/cp437.h"
#include "catmake/layout.h"
#include "catmake/table.h"

namespace catmake {

namespace {

constexpr std::size_t Width = TextWidth;
constexpr char DoubleRule = '\xCD';            // ═
constexpr std::string_view QuoteBar = "\xB3";  // │
constexpr std::string_view QuotePrefix = "\xB3 ";
constexpr std::string_view BulletMarker = "\xF9 ";  // ∙
constexpr std::string_view CodeLineEnds = "\r\n";
constexpr std::string_view PlainLineEnds = "\r\n\f";  // a form feed, a page break, too

// Gathered text filled to width, each hard break ending a line. ToCp437 gets the pieces
// between breaks, as it writes no line ends.
void FillShown(std::string_view utf8, std::size_t width, Lines& out) {
    for (std::size_t at = 0; at <= utf8.size();) {
        const std::size_t end = std::min(utf8.find('\n', at), utf8.size());
        Fill(ToCp437(utf8.substr(at, end - at)), width, out);
        at = end + 1;
    }
}

void LayOutParagraph(cmark_node* paragraph, std::size_t width, Lines& out) {
    std::string text;
    Gather(paragraph, Inlines::Shown, text);
    FillShown(text, width, out);
}

void LayOutHeading(cmark_node* heading, std::size_t width, Lines& out) {
    const std::size_t begin = out.size();
    LayOutParagraph(heading, width, out);
    std::size_t longest = 0;
    for (std::size_t i = begin; i < out.size(); ++i) longest = std::max(longest, out[i].size());
    if (longest == 0) return;
    out.emplace_back(longest, cmark_node_get_heading_level(heading) <= 2 ? DoubleRule : Horizontal);
}

// Tags, from "<" to the next ">", are dropped; a "<" with no ">" after it is text.
void LayOutHtml(cmark_node* block, std::size_t width, Lines& out) {
    std::string_view html = Literal(block);
    std::string text;
    text.reserve(html.size());
    while (!html.empty()) {
        const std::size_t open = html.find('<');
        const std::size_t close = html.find('>', open);
        if (close == std::string::npos) {
            AppendSpaced(text, html);
            break;
        }
        AppendSpaced(text, html.substr(0, open));
        text += ' ';  // a tag between two words parts them, as a browser's block would
        html.remove_prefix(close + 1);
    }
    Fill(ToCp437(text), width, out);
}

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

// Text shown as written: its lines end at LF, CR LF, CR or another of ends, and one longer
// than width goes on to the next lines. Blank lines at its ends are dropped. With lineOf,
// the text's own line of each line laid out goes there too, counted from 1: a form feed
// ends a line laid out, but not a line of the file, as an editor counts them.
void LayOutText(std::string_view utf8, std::string_view ends, std::size_t width, Lines& out,
                std::vector<int>* lineOf = nullptr) {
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

void LayOut(cmark_node* block, std::size_t width, Lines& out);

// The blocks of a container, one after another, with blank lines between them or not.
void LayOutBlocks(cmark_node* parent, std::size_t width, bool separated, Lines& out) {
    const std::size_t begin = out.size();
    for (cmark_node* child = cmark_node_first_child(parent); child != nullptr;
         child = cmark_node_next(child)) {
        const std::size_t before = out.size();
        if (separated) Separate(out, begin);
        const std::size_t body = out.size();
        LayOut(child, width, out);
        if (out.size() == body) out.resize(before);  // a block that shows nothing
    }
}

void LayOutQuote(cmark_node* quote, std::size_t width, Lines& out) {
    if (width < QuotePrefix.size() + MinimumWidth) {  // nested too deep to narrow
        LayOutBlocks(quote, width, true, out);
        return;
    }
    const std::size_t begin = out.size();
    LayOutBlocks(quote, width - QuotePrefix.size(), true, out);
    for (std::size_t i = begin; i < out.size(); ++i) {
        out[i].insert(0, out[i].empty() ? QuoteBar : QuotePrefix);
    }
}

// An item's blocks hang under the text after its marker. In a tight list they follow each
// other without blank lines, as the items do.
void LayOutItem(cmark_node* item, std::size_t width, std::string_view marker, bool tight,
                Lines& out) {
    const std::size_t begin = out.size();
    if (width < marker.size() + MinimumWidth) {  // nested too deep to indent: marker above
        out.emplace_back(marker.substr(0, marker.size() - 1));
        LayOutBlocks(item, width, !tight, out);
        return;
    }
    LayOutBlocks(item, width - marker.size(), !tight, out);
    if (out.size() == begin) {
        out.emplace_back(marker.substr(0, marker.size() - 1));
        return;
    }
    PrefixLines(out, begin, marker, marker.size());
}

using Number = std::array<char, 24>;

std::string_view Digits(long long number, Number& digits) {
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    return {digits.data(), static_cast<std::size_t>(result.ptr - digits.data())};
}

void LayOutList(cmark_node* list, std::size_t width, Lines& out) {
    const bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
    const bool tight = cmark_node_get_list_tight(list) != 0;
    const char delimiter = cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? ')' : '.';
    long long number = cmark_node_get_list_start(list);
    long long last = number - 1;
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item)) {
        ++last;
    }
    Number digits{};
    const std::size_t numberWidth = Digits(last, digits).size();
    std::string marker(BulletMarker);
    const std::size_t begin = out.size();
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item), ++number) {
        if (!tight) Separate(out, begin);
        if (ordered) {  // numbers right-aligned to the widest of the list
            const std::string_view shown = Digits(number, digits);
            marker.assign(numberWidth - std::min(numberWidth, shown.size()), ' ');
            marker += shown;
            marker += delimiter;
            marker += ' ';
        }
        LayOutItem(item, width, marker, tight, out);
    }
}

// Blocks nest as deep as a source likes (cmark keeps 20,000 quotes one in the other); past this
// depth a block's text is laid out as one paragraph, so that the layout's own depth, and the
// stack with it, stays bounded.
constexpr int MaxNesting = 64;
int nesting = 0;

struct NestingLevel {
    NestingLevel() { ++nesting; }
    ~NestingLevel() { --nesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

void LayOut(cmark_node* block, std::size_t width, Lines& out) {
    if (nesting >= MaxNesting) {
        std::string text;
        Gather(block, Inlines::Shown, text);
        FillShown(text, width, out);
        return;
    }
    const NestingLevel level;
    switch (cmark_node_get_type(block)) {
        case CMARK_NODE_PARAGRAPH:
            LayOutParagraph(block, width, out);
            return;
        case CMARK_NODE_HEADING:
            LayOutHeading(block, width, out);
            return;
        case CMARK_NODE_THEMATIC_BREAK:
            out.emplace_back(width, Horizontal);
            return;
        case CMARK_NODE_CODE_BLOCK:
            LayOutText(Literal(block), CodeLineEnds, width, out);
            return;
        case CMARK_NODE_HTML_BLOCK:
            LayOutHtml(block, width, out);
            return;
        case CMARK_NODE_BLOCK_QUOTE:
            LayOutQuote(block, width, out);
            return;
        case CMARK_NODE_LIST:
            LayOutList(block, width, out);
            return;
        default:
            break;
    }
    if (std::strcmp(cmark_node_get_type_string(block), "table") == 0) {
        LayOutTable(block, width, out);
    } else {
        LayOutBlocks(block, width, true, out);  // an item or a document given whole
    }
}

// A catalogue reader takes a line that begins with "=" for the end of the section: such a
// line gets a leading space, and when that makes it too long its last word (or, without a
// space, its last character) goes on to a line of its own, guarded in turn.
void AppendGuarded(std::string line, Lines& lines, RenderNotes& notes, int sourceLine) {
    while (!line.empty() && line.front() == '=') {
        if (notes.guarded++ == 0) notes.firstGuardLine = sourceLine;
        line.insert(0, 1, ' ');
        if (line.size() <= Width) break;
        const std::size_t space = line.rfind(' ');
        std::string rest = line.substr(space > 0 ? space + 1 : Width);
        line.erase(space > 0 ? line.find_last_not_of(' ', space) + 1 : Width);
        lines.push_back(std::move(line));
        line = std::move(rest);
    }
    lines.push_back(std::move(line));
}

// The laid lines of a block after lines; each from sourceLine, or from its own line.
void AppendBlock(Lines& laid, Lines& lines, RenderNotes& notes, int sourceLine,
                 const std::vector<int>* lineOf = nullptr) {
    if (laid.empty()) return;
    if (!lines.empty() && !authoring::IsBlank(lines.back())) lines.emplace_back();
    for (std::size_t k = 0; k < laid.size(); ++k) {
        const int line = lineOf != nullptr ? sourceLine - 1 + (*lineOf)[k] : sourceLine;
        AppendGuarded(std::move(laid[k]), lines, notes, line);
    }
}

}  // namespace

void RenderBlock(cmark_node* block, Lines& lines, RenderNotes& notes) {
    Lines laid;
    LayOut(block, Width, laid);
    AppendBlock(laid, lines, notes, cmark_node_get_start_line(block));
}

void RenderPlainText(std::string_view utf8, Lines& lines, RenderNotes& notes, int sourceLine) {
    Lines laid;
    std::vector<int> lineOf;
    LayOutText(utf8, PlainLineEnds, Width, laid, &lineOf);
    AppendBlock(laid, lines, notes, sourceLine, &lineOf);
}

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

std::string InlineText(cmark_node* heading) {
    std::string gathered;
    Gather(heading, Inlines::Plain, gathered);
    std::string text;
    text.reserve(gathered.size());
    for (const char c : gathered) {
        if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace catmake
