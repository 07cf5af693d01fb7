// catmake/pieces.cpp: where pieces end, the definitions each needs, and their parse.
#include "catmake/pieces.h"

#include <cmark-gfm.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "catalogue/menu_list.h"
#include "catmake/markdown.h"

namespace catmake {

namespace {
constexpr std::size_t LabelCapacity = 999;  // the longest label Markdown has

std::size_t Indent(std::string_view line) {
    return std::min(line.find_first_not_of(' '), line.size());
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The fence a line opens or closes: "```" or "~~~" and on, after at most three spaces.
std::string_view FenceOf(std::string_view line) {
    const std::size_t at = Indent(line);
    if (at > 3 || at == line.size()) return {};
    line.remove_prefix(at);
    if (!line.starts_with("```") && !line.starts_with("~~~")) return {};
    return line.substr(0, line.find_first_not_of(line.front()));
}

// A heading "#", "##" or "###" after at most three spaces.
bool MayBeMenuHeading(std::string_view line) {
    const std::size_t at = Indent(line);
    if (at > 3) return false;
    const std::size_t marks = std::min(line.find_first_not_of('#', at), line.size()) - at;
    if (marks < 1 || marks > 3) return false;
    return at + marks == line.size() || line[at + marks] == ' ' || line[at + marks] == '\t';
}

// A label as cmark-gfm matches it: case folded, its runs of white space one space, trimmed.
std::string Key(std::string_view label) {
    std::string folded;
    const bool ascii = std::all_of(label.begin(), label.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        folded.resize(label.size());
        std::transform(label.begin(), label.end(), folded.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
    } else {
        utf8proc_uint8_t* mapped = nullptr;
        const utf8proc_ssize_t length =
            utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(label.data()),
                         static_cast<utf8proc_ssize_t>(label.size()), &mapped, UTF8PROC_CASEFOLD);
        if (length >= 0)
            folded.assign(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
        std::free(mapped);
        if (length < 0) folded.assign(label);
    }
    std::string key;
    key.reserve(folded.size());
    for (const char c : folded) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!space) {
            key += c;
        } else if (!key.empty() && key.back() != ' ') {
            key += ' ';
        }
    }
    if (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

// The label of a definition that begins the line, "[label]:" after at most three spaces;
// empty for none.
std::string_view DefinedLabel(std::string_view line) {
    const std::size_t at = Indent(line);
    if (at > 3 || at == line.size() || line[at] != '[') return {};
    const std::size_t close = line.find_first_of("[]", at + 1);
    if (close == std::string_view::npos || line[close] != ']' || close + 1 >= line.size() ||
        line[close + 1] != ':' || close - at - 1 > LabelCapacity) {
        return {};
    }
    return line.substr(at + 1, close - at - 1);
}

// Whether a line would go on with a footnote's paragraph where it is not indented: it begins
// no block of its own.
bool IsLazyLine(std::string_view line) {
    const std::size_t at = Indent(line);
    if (at == line.size()) return false;
    const char c = line[at];
    if (std::strchr("#>|<`~=-*+_[", c) != nullptr) return false;
    std::size_t digits = at;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    return digits == at || digits == line.size() || (line[digits] != '.' && line[digits] != ')');
}

int LineCount(const SourceFile& source) { return static_cast<int>(source.lineStarts.size()); }

std::size_t StartOf(const SourceFile& source, int line) {
    return line > LineCount(source) ? source.text.size()
                                    : source.lineStarts[static_cast<std::size_t>(line - 1)];
}

// A link definition's lines: its destination on the next line when none follows the colon,
// and a title on the line after it.
Definition LinkLines(const SourceFile& source, int line, std::string_view label) {
    Definition definition{line, line};
    const std::string_view first = source.Line(line);
    const std::string_view rest = first.substr(first.find(label) + label.size() + 2);
    if (IsBlank(rest) && line < LineCount(source)) ++definition.last;
    const std::string_view next = source.Line(definition.last + 1);
    const std::size_t at = next.find_first_not_of(" \t");
    if (definition.last < LineCount(source) && at != std::string_view::npos &&
        std::strchr("\"'(", next[at]) != nullptr) {
        ++definition.last;
    }
    return definition;
}

// A footnote's lines: those indented under it, blank lines between them, and lines that go
// on with its paragraph.
Definition NoteLines(const SourceFile& source, int line) {
    Definition definition{line, line};
    bool lastBlank = false;
    for (int k = line + 1; k <= LineCount(source); ++k) {
        const std::string_view text = source.Line(k);
        if (IsBlank(text)) {
            lastBlank = true;
            continue;
        }
        const bool indented = Indent(text) >= 4 || text.starts_with('\t');
        if (!indented && (lastBlank || !IsLazyLine(text))) break;
        definition.last = k;
        lastBlank = false;
    }
    return definition;
}

// The definitions that the text names, each once, those they name in turn too.
void NamedDefinitions(const PieceReader& reader, std::string_view text,
                      std::vector<Definition>& named, std::unordered_set<int>& had) {
    if (reader.links.empty() && reader.notes.empty()) return;
    for (std::size_t at = text.find('['); at != std::string_view::npos;
         at = text.find('[', at + 1)) {
        const std::size_t close = text.find_first_of("[]", at + 1);
        if (close == std::string_view::npos) break;
        if (text[close] != ']' || close - at - 1 > LabelCapacity) continue;
        std::string_view label = text.substr(at + 1, close - at - 1);
        const bool note = label.starts_with('^');
        if (note) label.remove_prefix(1);
        const auto& definitions = note ? reader.notes : reader.links;
        const auto found = definitions.find(Key(label));
        if (found == definitions.end()) continue;
        if (!had.insert(found->second.first).second) continue;
        const Definition added = found->second;
        named.push_back(added);
        const std::size_t from = StartOf(reader.source, added.first);
        NamedDefinitions(reader,
                         std::string_view(reader.source.text)
                             .substr(from, StartOf(reader.source, added.last + 1) - from),
                         named, had);
    }
}

// Lines first to last of the source as one text, with the definitions they name before them
// or after them, each line's source line in lines.
std::string PieceText(const PieceReader& reader, int first, int last, bool definitionsFirst,
                      std::vector<int>& lines, int& ownFirst) {
    const SourceFile& source = reader.source;
    const std::size_t from = StartOf(source, first);
    const std::string_view own =
        std::string_view(source.text).substr(from, StartOf(source, last + 1) - from);
    std::vector<Definition> named;
    std::unordered_set<int> had;
    NamedDefinitions(reader, own, named, had);
    std::sort(named.begin(), named.end(),
              [](const Definition& a, const Definition& b) { return a.first < b.first; });
    std::string definitions;
    std::vector<int> definitionLines;
    for (const Definition& definition : named) {
        for (int k = definition.first; k <= definition.last; ++k) {
            definitions += source.Line(k);
            definitions += '\n';
            definitionLines.push_back(k);
        }
        definitions += '\n';  // a blank line closes it
        definitionLines.push_back(definition.last);
    }
    std::string text;
    text.reserve(own.size() + definitions.size() + 2);
    lines.clear();
    if (definitionsFirst) {
        text = definitions;
        lines = definitionLines;
    }
    ownFirst = static_cast<int>(lines.size()) + 1;
    text += own;
    for (int k = first; k <= last; ++k) lines.push_back(k);
    if (!definitionsFirst && !named.empty()) {
        if (!text.ends_with('\n')) text += '\n';  // after a CR, the two are one line end
        text += '\n';
        lines.push_back(last);
        text += definitions;
        lines.insert(lines.end(), definitionLines.begin(), definitionLines.end());
    }
    return text;
}

// The level of the heading that begins at line of the document, 0 for none.
int HeadingAt(cmark_node* document, int line) {
    for (cmark_node* block = cmark_node_last_child(document); block != nullptr;
         block = cmark_node_previous(block)) {
        if (cmark_node_get_type(block) == CMARK_NODE_FOOTNOTE_DEFINITION) continue;  // moved
        const int start = cmark_node_get_start_line(block);
        if (start < line) return 0;
        if (start == line && cmark_node_get_type(block) == CMARK_NODE_HEADING) {
            return cmark_node_get_heading_level(block);
        }
        if (start == line) return 0;
    }
    return 0;
}

// Level-1 headings at the top level of the piece's own text.
int TopHeadings(const Piece& piece) {
    int count = 0;
    for (cmark_node* block = cmark_node_first_child(piece.document); block != nullptr;
         block = cmark_node_next(block)) {
        const int line = cmark_node_get_start_line(block);
        count += line >= piece.first && line <= piece.last &&
                 cmark_node_get_type(block) == CMARK_NODE_HEADING &&
                 cmark_node_get_heading_level(block) == 1;
    }
    return count;
}
}  // namespace

PieceReader StartPieces(const SourceFile& source, std::size_t pieceBytes) {
    PieceReader reader{source, pieceBytes, {}, {}, {}, 0, 1, 0, false};
    std::string_view fence;
    bool paragraphStart = true;  // a definition may begin here
    for (int k = 1; k <= LineCount(source); ++k) {
        const std::string_view line = source.Line(k);
        if (!fence.empty()) {
            const std::string_view close = FenceOf(line);
            if (close.size() >= fence.size() && close.front() == fence.front() &&
                IsBlank(line.substr(line.find(close) + close.size()))) {
                fence = {};
                paragraphStart = true;
            }
            continue;
        }
        if (IsBlank(line)) {
            paragraphStart = true;
            continue;
        }
        fence = FenceOf(line);
        if (!fence.empty()) continue;
        if (MayBeMenuHeading(line)) {
            reader.splits.push_back(k);
            paragraphStart = true;
            continue;
        }
        const std::string_view label = DefinedLabel(line);
        if (label.starts_with('^') && label.size() > 1) {
            reader.notes.try_emplace(Key(label.substr(1)), NoteLines(source, k));
        } else if (!label.empty() && paragraphStart && !IsBlank(label)) {
            reader.links.try_emplace(Key(label), LinkLines(source, k, label));
            continue;  // a definition may follow it
        }
        paragraphStart = false;
    }
    return reader;
}

bool ReadPiece(PieceReader& reader, Piece& piece) {
    const SourceFile& source = reader.source;
    const int count = LineCount(source);
    if (reader.line > count) return false;
    const std::size_t start = StartOf(source, reader.line);
    std::size_t bytes = reader.pieceBytes;
    for (;;) {
        while (reader.split < reader.splits.size() &&
               (reader.splits[reader.split] <= reader.line ||
                StartOf(source, reader.splits[reader.split]) - start < bytes)) {
            ++reader.split;
        }
        const bool last = reader.split == reader.splits.size();
        const int end = last ? count : reader.splits[reader.split];
        std::vector<int> lines;
        int ownFirst = 1;
        // The whole source is one document of its own, as it has every definition.
        const bool whole = last && reader.line == 1;
        const std::string text =
            whole ? std::string()
                  : PieceText(reader, reader.line, end, reader.line > 1, lines, ownFirst);
        piece.document =
            ParseLines(whole ? std::string_view(source.text) : text, std::move(lines), false);
        piece.first = ownFirst;
        piece.last = ownFirst + end - reader.line;
        if (last) {
            reader.line = count + 1;  // no piece after it: its headings are not counted
            return true;
        }
        // The heading that is to begin the next piece is one of the top level: every block
        // before it was closed. Else it stands in a block the text must hold whole. A level 3
        // begins an item only under the second top item: elsewhere the text after it goes
        // on with the leaf before it.
        const int level = HeadingAt(piece.document, piece.last);
        --piece.last;
        const int tops = reader.tops + TopHeadings(piece);
        if (level == 1 || level == 2 ||
            (level == 3 && !reader.titled && tops == catalogue::ThirdLevelTopItem)) {
            reader.tops = tops;
            reader.line = end;
            return true;
        }
        ReleasePieces();
        bytes = std::max(bytes, StartOf(source, end) - start) * 2;
    }
}

bool IsOwnBlock(const Piece& piece, cmark_node* block) {
    const int line = cmark_node_get_start_line(block);
    return line >= piece.first && line <= piece.last &&
           cmark_node_get_type(block) != CMARK_NODE_FOOTNOTE_DEFINITION;
}

cmark_node* LastingText(const PieceReader& reader, int first, int last) {
    std::vector<int> lines;
    int ownFirst = 1;
    const std::string text = PieceText(reader, first, last, true, lines, ownFirst);
    return ParseLines(text, std::move(lines), true);
}

}  // namespace catmake
