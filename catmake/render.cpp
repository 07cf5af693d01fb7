// catmake/render.cpp: Markdown blocks laid out as the lines of a topic section. Text goes
// through ToCp437 before it is measured, so that a byte is a column; the layout itself adds
// only spaces and a few box characters. A container lays out its blocks narrower straight into
// the lines it was given, then prefixes the lines they added: nesting copies no line.
#include "catmake/render.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "catmake/cp437.h"

namespace catmake {

namespace {

constexpr std::size_t Width = TextWidth;
constexpr char Horizontal = '\xC4';            // ─
constexpr char DoubleRule = '\xCD';            // ═
constexpr std::string_view QuoteBar = "\xB3";  // │
constexpr std::string_view QuotePrefix = "\xB3 ";
constexpr std::string_view BulletMarker = "\xF9 ";  // ∙
constexpr std::string_view CellSeparator = " \xB3 ";
constexpr std::string_view RuleSeparator = "\xC4\xC5\xC4";  // ─┼─
// A block quote or a list item narrows its blocks only while they keep this many columns:
// deeper nesting is laid out flush, so that no line ever passes the width.
constexpr std::size_t MinimumWidth = 20;
constexpr std::size_t MinimumColumn = 8;  // a narrowed table column keeps this many
constexpr std::string_view MailTo = "mailto:";
constexpr std::string_view Http = "http://";
constexpr std::string_view CodeLineEnds = "\r\n";
constexpr std::string_view PlainLineEnds = "\r\n\f";  // a form feed, a page break, too

std::string_view Literal(cmark_node* node) {
    const char* literal = cmark_node_get_literal(node);
    return literal != nullptr ? literal : "";
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(' ') == std::string::npos; }

void TrimEnd(std::string& line) { line.erase(line.find_last_not_of(' ') + 1); }

// Tabs and line ends inside a run of text are spaces: the layout makes its own lines.
void AppendSpaced(std::string& text, std::string_view utf8) {
    const std::size_t from = text.size();
    text += utf8;
    std::replace_if(
        text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
        [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
}

// A blank line before the next block, unless it comes first since begin or one stands there.
void Separate(Lines& out, std::size_t begin) {
    if (out.size() > begin && !out.back().empty()) out.emplace_back();
}

void PrefixLines(Lines& out, std::size_t begin, std::string_view first, std::size_t indent) {
    out[begin].insert(0, first);
    for (std::size_t i = begin + 1; i < out.size(); ++i) {
        if (!out[i].empty()) out[i].insert(0, indent, ' ');
    }
}

// Words (runs of bytes between spaces) filled greedily to width; a word wider than width is
// split at width, beginning on a line of its own.
void Fill(std::string_view text, std::size_t width, Lines& out) {
    std::string line;
    for (std::size_t at = text.find_first_not_of(' '); at != std::string::npos;
         at = text.find_first_not_of(' ', at)) {
        std::string_view word = text.substr(at, text.find(' ', at) - at);
        at += word.size();
        if (!line.empty() && line.size() + 1 + word.size() <= width) {
            line += ' ';
            line += word;
            continue;
        }
        if (!line.empty()) out.push_back(std::move(line));
        for (; word.size() > width; word.remove_prefix(width)) {
            out.emplace_back(word.substr(0, width));
        }
        line = word;
    }
    if (!line.empty()) out.push_back(std::move(line));
}

// How a run of inlines is gathered: as a paragraph shows them, or as the plain text of
// InlineText.
enum class Inlines { Shown, Plain };

// An autolink shows its address once; so does a link written with its address as its text.
// The extension's autolinks give "www." addresses "http://" and e-mail addresses "mailto:".
void EndLink(cmark_node* link, std::string& text, std::size_t from) {
    const char* address = cmark_node_get_url(link);
    const std::string_view url = address != nullptr ? address : "";
    const std::string_view shown = std::string_view(text).substr(from);
    const auto prefixed = [&](std::string_view prefix) {
        return url.size() == prefix.size() + shown.size() && url.starts_with(prefix) &&
               url.substr(prefix.size()) == shown;
    };
    if (url.empty() || prefixed(MailTo) || prefixed(Http)) return;
    if (shown == url) {
        if (shown.starts_with(MailTo)) text.erase(from, MailTo.size());
        return;
    }
    text += " <";
    text += url;
    text += '>';
}

// The UTF-8 text of node's inlines, appended to text. Shown keeps hard breaks as "\n" and
// gives links their address; inline HTML is dropped either way.
void Gather(cmark_node* node, Inlines mode, std::string& text) {
    cmark_iter* iter = cmark_iter_new(node);
    std::vector<std::size_t> links;  // where the text of each open link begins
    int images = 0;                  // within an image, a link is alternative text too
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        cmark_node* inner = cmark_iter_get_node(iter);
        const bool enter = event == CMARK_EVENT_ENTER;
        switch (cmark_node_get_type(inner)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
                AppendSpaced(text, Literal(inner));
                break;
            case CMARK_NODE_SOFTBREAK:
                text += ' ';
                break;
            case CMARK_NODE_LINEBREAK:
                text += mode == Inlines::Shown ? '\n' : ' ';
                break;
            case CMARK_NODE_IMAGE:
                images += enter ? 1 : -1;
                break;
            case CMARK_NODE_LINK:
                if (mode == Inlines::Plain || images > 0) break;
                if (enter) {
                    links.push_back(text.size());
                } else {
                    EndLink(inner, text, links.back());
                    links.pop_back();
                }
                break;
            default:
                break;  // emphasis, strikethrough and the like show their children
        }
    }
    cmark_iter_free(iter);
}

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
// than width goes on to the next lines. Blank lines at its ends are dropped.
void LayOutText(std::string_view utf8, std::string_view ends, std::size_t width, Lines& out) {
    const std::size_t begin = out.size();
    while (!utf8.empty()) {
        const std::size_t end = utf8.find_first_of(ends);
        WrapWritten(ExpandTabs(utf8.substr(0, end)), width, out);
        if (end == std::string::npos) break;
        utf8.remove_prefix(end + LineEndLength(utf8, end));
    }
    while (out.size() > begin && out.back().empty()) out.pop_back();
    std::size_t first = begin;
    while (first < out.size() && out[first].empty()) ++first;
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

// A table's cells as code page 437 text, the header row first; a row that has fewer cells
// than the table has columns has empty ones.
struct Table {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> widths;  // the widest cell of each column
    std::vector<char> alignments;     // 'l', 'r', 'c', or 0 for none
};

Table ReadTable(cmark_node* table) {
    const std::size_t columns = cmark_gfm_extensions_get_table_columns(table);
    const std::uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
    Table read;
    read.widths.assign(columns, 0);
    read.alignments.assign(columns, 0);
    for (std::size_t c = 0; alignments != nullptr && c < columns; ++c) {
        read.alignments[c] = static_cast<char>(alignments[c]);
    }
    std::string utf8;
    for (cmark_node* row = cmark_node_first_child(table); row != nullptr;
         row = cmark_node_next(row)) {
        std::vector<std::string>& cells = read.rows.emplace_back(columns);
        std::size_t c = 0;
        for (cmark_node* cell = cmark_node_first_child(row); cell != nullptr && c < columns;
             cell = cmark_node_next(cell), ++c) {
            utf8.clear();
            Gather(cell, Inlines::Shown, utf8);
            std::replace(utf8.begin(), utf8.end(), '\n', ' ');
            cells[c] = ToCp437(utf8);
            read.widths[c] = std::max(read.widths[c], cells[c].size());
        }
    }
    return read;
}

// The width of each column in at most width, the widest narrowed first to share what is left
// evenly; empty when a narrowed column would keep fewer than MinimumColumn.
std::vector<std::size_t> FitColumns(const std::vector<std::size_t>& widths, std::size_t width) {
    const std::size_t count = widths.size();
    const std::size_t separators = CellSeparator.size() * (count - 1);
    const std::size_t total = std::accumulate(widths.begin(), widths.end(), separators);
    if (total <= width) return widths;
    if (separators >= width) return {};
    std::vector<std::size_t> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    std::size_t left = width - separators;
    std::size_t kept = 0;  // the narrowest columns keep their width
    while (kept < count && sorted[kept] * (count - kept) <= left) left -= sorted[kept++];
    const std::size_t cap = left / (count - kept);
    if (cap < MinimumColumn) return {};
    std::size_t extra = left % (count - kept);
    std::vector<std::size_t> fitted = widths;
    for (std::size_t& column : fitted) {
        if (column <= cap) continue;
        column = cap + (extra > 0 ? 1 : 0);
        extra -= extra > 0 ? 1 : 0;
    }
    return fitted;
}

void AppendCell(std::string& line, std::string_view text, std::size_t width, char alignment) {
    const std::size_t space = width - text.size();
    const std::size_t before = alignment == 'r' ? space : alignment == 'c' ? space / 2 : 0;
    line.append(before, ' ');
    line += text;
    line.append(space - before, ' ');
}

// A row takes as many lines as its tallest cell; a cell wider than its column is filled
// within it.
void AppendRow(const Table& table, const std::vector<std::string>& cells,
               const std::vector<std::size_t>& widths, Lines& out) {
    std::vector<Lines> filled(cells.size());
    std::size_t height = 1;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].size() > widths[c]) Fill(cells[c], widths[c], filled[c]);
        height = std::max(height, filled[c].size());
    }
    const auto lineOf = [&](std::size_t c, std::size_t h) -> std::string_view {
        if (cells[c].size() <= widths[c]) return h == 0 ? cells[c] : std::string_view();
        return h < filled[c].size() ? filled[c][h] : std::string_view();
    };
    for (std::size_t h = 0; h < height; ++h) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) line += CellSeparator;
            AppendCell(line, lineOf(c, h), widths[c], table.alignments[c]);
        }
        TrimEnd(line);
        out.push_back(std::move(line));
    }
}

// "Header: value", the value filled with a hanging indent under itself; a label too long to
// hang a value from stands on lines of its own, the value indented below it.
void AppendField(std::string_view header, std::string_view value, std::size_t width, Lines& out) {
    if (header.empty()) {
        Fill(value, width, out);
        return;
    }
    std::string label(header);
    label += ':';
    const bool hangs = label.size() + 1 + MinimumWidth <= width;
    const std::size_t indent = hangs ? label.size() + 1 : 2;
    if (!hangs) Fill(label, width, out);
    const std::size_t begin = out.size();
    Fill(value, width - indent, out);
    if (out.size() == begin) {
        if (hangs) out.push_back(std::move(label));
        return;
    }
    if (hangs) {
        label += ' ';
    } else {
        label.assign(indent, ' ');
    }
    PrefixLines(out, begin, label, indent);
}

// A table too wide even narrowed: each row a field a line, a blank line between rows. A
// table of only a header shows its cells.
void AppendStacked(const Table& table, std::size_t width, Lines& out) {
    const std::size_t begin = out.size();
    const std::vector<std::string>& header = table.rows.front();
    if (table.rows.size() == 1) {
        for (const std::string& cell : header) Fill(cell, width, out);
        return;
    }
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        Separate(out, begin);
        for (std::size_t c = 0; c < header.size(); ++c) {
            AppendField(header[c], table.rows[r][c], width, out);
        }
    }
}

void LayOutTable(cmark_node* node, std::size_t width, Lines& out) {
    const Table table = ReadTable(node);
    if (table.rows.empty() || table.widths.empty()) return;
    const std::vector<std::size_t> widths = FitColumns(table.widths, width);
    if (widths.empty()) {
        AppendStacked(table, width, out);
        return;
    }
    AppendRow(table, table.rows.front(), widths, out);
    std::string rule;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (c > 0) rule += RuleSeparator;
        rule.append(widths[c], Horizontal);
    }
    out.push_back(std::move(rule));
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        AppendRow(table, table.rows[r], widths, out);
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

void AppendBlock(Lines& laid, Lines& lines, RenderNotes& notes, int sourceLine) {
    if (laid.empty()) return;
    if (!lines.empty() && !IsBlank(lines.back())) lines.emplace_back();
    for (std::string& line : laid) AppendGuarded(std::move(line), lines, notes, sourceLine);
}

}  // namespace

void RenderBlock(cmark_node* block, Lines& lines, RenderNotes& notes) {
    Lines laid;
    LayOut(block, Width, laid);
    AppendBlock(laid, lines, notes, cmark_node_get_start_line(block));
}

void RenderPlainText(std::string_view utf8, Lines& lines, RenderNotes& notes, int sourceLine) {
    Lines laid;
    LayOutText(utf8, PlainLineEnds, Width, laid);
    AppendBlock(laid, lines, notes, sourceLine);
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
