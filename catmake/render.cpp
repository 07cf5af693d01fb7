// catmake/render.cpp: Markdown blocks laid out as the lines of a topic section. Text goes
// through ToCp437 before it is measured, so that a byte is a column; the layout itself adds
// only spaces, a few box characters, marks ("»", "[√]") and footnote numbers. A container lays out
// its blocks narrower straight into the lines it was given, then prefixes the lines they added:
// nesting copies no line.
#include "catmake/render.h"

#include <cmark-gfm-core-extensions.h>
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
#include "catmake/markdown.h"
#include "catmake/table.h"
#include "catmake/written.h"

namespace catmake {

namespace {

constexpr std::size_t Width = TextWidth;
constexpr char DoubleRule = '\xCD';            // ═
constexpr std::string_view QuoteBar = "\xB3";  // │
constexpr std::string_view QuotePrefix = "\xB3 ";
constexpr std::string_view BulletMarker = "\xF9 ";  // ∙
constexpr std::string_view TaskOpen = "[ ] ";
constexpr std::string_view TaskDone = "[\xFB] ";  // √
constexpr std::string_view CodeLineEnds = "\r\n";
constexpr std::string_view CodeIndent = "  ";
// A short rule, as under a printed page's text, so that it reads apart from a thematic break.
constexpr std::size_t FootnoteRule = 20;

// Gathered text filled to width, each hard break ending a line. ToCp437 gets the pieces
// between breaks, as it writes no line ends.
void FillShown(std::string_view utf8, std::size_t width, Lines& out) {
    for (std::size_t at = 0; at <= utf8.size();) {
        const std::size_t end = std::min(utf8.find('\n', at), utf8.size());
        Fill(ToCp437(utf8.substr(at, end - at)), width, out);
        at = end + 1;
    }
}

void LayOutParagraph(cmark_node* paragraph, std::size_t width, Lines& out, RenderNotes& notes) {
    std::string text;
    Gather(paragraph, Inlines::Shown, text, {&notes.footnotes, nullptr});
    FillShown(text, width, out);
}

void LayOutHeading(cmark_node* heading, std::size_t width, Lines& out, RenderNotes& notes) {
    const std::size_t begin = out.size();
    LayOutParagraph(heading, width, out, notes);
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

// Code stands in from the prose by CodeIndent; a line wider than what is left goes on to lines
// that begin with CodeContinued, and the block's wide lines are counted for one message.
void LayOutCode(cmark_node* block, std::size_t width, Lines& out, RenderNotes& notes) {
    const std::size_t begin = out.size();
    const std::size_t codeWidth = width - CodeIndent.size();
    std::vector<int> lineOf;
    LayOutText(Literal(block), CodeLineEnds, codeWidth, out, &lineOf);
    int wide = 0;
    for (std::size_t k = 0; k < lineOf.size(); ++k) {
        std::string& line = out[begin + k];
        const bool continued = k > 0 && lineOf[k] == lineOf[k - 1];
        if (!continued) {
            if (!line.empty()) line.insert(0, CodeIndent);
            continue;
        }
        if (k == 1 || lineOf[k - 2] != lineOf[k]) ++wide;  // the first line it goes on to
        line.insert(0, CodeIndent);
        line.replace(0, CodeContinued.size(), CodeContinued);
        TrimEnd(line);
    }
    if (wide == 0) return;
    notes.wrappedCode.push_back(
        {StartLine(block), std::max(1, cmark_node_get_start_column(block)), wide, codeWidth});
}

void LayOut(cmark_node* block, std::size_t width, Lines& out, RenderNotes& notes);

// The blocks of a container, one after another, with blank lines between them or not.
void LayOutBlocks(cmark_node* parent, std::size_t width, bool separated, Lines& out,
                  RenderNotes& notes) {
    const std::size_t begin = out.size();
    for (cmark_node* child = cmark_node_first_child(parent); child != nullptr;
         child = cmark_node_next(child)) {
        const std::size_t before = out.size();
        if (separated) Separate(out, begin);
        const std::size_t body = out.size();
        LayOut(child, width, out, notes);
        if (out.size() == body) out.resize(before);  // a block that shows nothing
    }
}

void LayOutQuote(cmark_node* quote, std::size_t width, Lines& out, RenderNotes& notes) {
    if (width < QuotePrefix.size() + MinimumWidth) {  // nested too deep to narrow
        LayOutBlocks(quote, width, true, out, notes);
        return;
    }
    const std::size_t begin = out.size();
    LayOutBlocks(quote, width - QuotePrefix.size(), true, out, notes);
    for (std::size_t i = begin; i < out.size(); ++i) {
        out[i].insert(0, out[i].empty() ? QuoteBar : QuotePrefix);
    }
}

// An item's blocks hang under the text after its marker. In a tight list they follow each
// other without blank lines, as the items do.
void LayOutItem(cmark_node* item, std::size_t width, std::string_view marker, bool tight,
                Lines& out, RenderNotes& notes) {
    const std::size_t begin = out.size();
    if (width < marker.size() + MinimumWidth) {  // nested too deep to indent: marker above
        out.emplace_back(marker.substr(0, marker.size() - 1));
        LayOutBlocks(item, width, !tight, out, notes);
        return;
    }
    LayOutBlocks(item, width - marker.size(), !tight, out, notes);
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

// A task item ("- [ ] text", "1. [x] text") shows its box after its number, or in place of
// its bullet.
void LayOutList(cmark_node* list, std::size_t width, Lines& out, RenderNotes& notes) {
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
    std::string marker;
    const std::size_t begin = out.size();
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item), ++number) {
        if (!tight) Separate(out, begin);
        const bool task = std::strcmp(cmark_node_get_type_string(item), "tasklist") == 0;
        marker.clear();
        if (ordered) {  // numbers right-aligned to the widest of the list
            const std::string_view shown = Digits(number, digits);
            marker.assign(numberWidth - std::min(numberWidth, shown.size()), ' ');
            marker += shown;
            marker += delimiter;
            marker += ' ';
        } else if (!task) {
            marker = BulletMarker;
        }
        if (task) {
            marker += cmark_gfm_extensions_get_tasklist_item_checked(item) ? TaskDone : TaskOpen;
        }
        LayOutItem(item, width, marker, tight, out, notes);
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

void LayOut(cmark_node* block, std::size_t width, Lines& out, RenderNotes& notes) {
    if (nesting >= MaxNesting) {
        std::string text;
        Gather(block, Inlines::Shown, text, {&notes.footnotes, nullptr});
        FillShown(text, width, out);
        return;
    }
    const NestingLevel level;
    switch (cmark_node_get_type(block)) {
        case CMARK_NODE_PARAGRAPH:
            LayOutParagraph(block, width, out, notes);
            return;
        case CMARK_NODE_HEADING:
            LayOutHeading(block, width, out, notes);
            return;
        case CMARK_NODE_THEMATIC_BREAK:
            out.emplace_back(width, Horizontal);
            return;
        case CMARK_NODE_CODE_BLOCK:
            LayOutCode(block, width, out, notes);
            return;
        case CMARK_NODE_HTML_BLOCK:
            LayOutHtml(block, width, out);
            return;
        case CMARK_NODE_BLOCK_QUOTE:
            LayOutQuote(block, width, out, notes);
            return;
        case CMARK_NODE_LIST:
            LayOutList(block, width, out, notes);
            return;
        case CMARK_NODE_FOOTNOTE_DEFINITION:
            return;
        default:
            break;
    }
    if (std::strcmp(cmark_node_get_type_string(block), "table") == 0) {
        LayOutTable(block, width, out, notes.footnotes);
    } else {
        LayOutBlocks(block, width, true, out, notes);  // an item or a document given whole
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

}  // namespace

void RenderBlock(cmark_node* block, Lines& lines, RenderNotes& notes) {
    cmark_node* document = cmark_node_parent(block);
    ReadFootnotesOf(document != nullptr ? document : block, notes.footnotes);
    Lines laid;
    LayOut(block, Width, laid, notes);
    AppendBlock(laid, lines, notes, StartLine(block));
}

void AppendFootnotes(Lines& lines, RenderNotes& notes) {
    FootnoteList& list = notes.footnotes;
    if (list.cited.empty()) return;
    // The notes cite each other too: their numbers are all given first, in the order the
    // layout meets them, so that every marker is as wide as the widest.
    std::string unused;
    for (std::size_t k = 0; k < list.cited.size(); ++k) {
        Gather(list.cited[k], Inlines::Shown, unused, {&list, nullptr});
    }
    Number digits{};
    const std::size_t numberWidth =
        Digits(static_cast<long long>(list.cited.size()), digits).size();
    Lines laid(1, std::string(FootnoteRule, Horizontal));
    std::vector<int> lineOf(1, StartLine(list.cited.front()));
    std::string marker;
    for (std::size_t k = 0; k < list.cited.size(); ++k) {
        const std::string_view shown = Digits(static_cast<long long>(k) + 1, digits);
        marker.assign(numberWidth - shown.size(), ' ');
        marker += '[';
        marker += shown;
        marker += "] ";
        LayOutItem(list.cited[k], Width, marker, false, laid, notes);
        lineOf.resize(laid.size(), StartLine(list.cited[k]));
    }
    list.cited.clear();
    list.numbers.clear();
    AppendBlock(laid, lines, notes, 1, &lineOf);
}

void AppendBlock(Lines& laid, Lines& lines, RenderNotes& notes, int sourceLine,
                 const std::vector<int>* lineOf) {
    if (laid.empty()) return;
    if (!lines.empty() && !authoring::IsBlank(lines.back())) lines.emplace_back();
    for (std::size_t k = 0; k < laid.size(); ++k) {
        const int line = lineOf != nullptr ? sourceLine - 1 + (*lineOf)[k] : sourceLine;
        AppendGuarded(std::move(laid[k]), lines, notes, line);
    }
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
