// catmake/markdown.h: the one way catmake parses Markdown, for its sources and for its tests:
// cmark-gfm with its footnotes, its table, strikethrough and tasklist extensions, and a block of
// catmake's own for an include line. A document lives in cmark's arena until ReleaseDocuments.
// A long source is parsed in pieces (pieces.h), each let go before the next is parsed: the
// parser keeps some 16 bytes for each byte of text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct cmark_node;

namespace catmake {

// The document text holds. A line that is an include alone, where it would be a line of a
// paragraph at the top level (not in a list, a quote, a table or a code block), is a block
// of its own, an include line, with the include lines right after it: a paragraph around
// them ends before them, and the line after them begins a new block, as the first line of a
// document would.
cmark_node* ParseMarkdown(std::string_view text);

// Text that would cost the parser far more than its bytes, found before it is parsed: a
// table row of more cells than a screen shows, tables of more cells than cellRoom, what is
// left of TableCellCapacity, more marks of inline Markdown than markRoom, what is left of
// MarkCapacity,
// (Debian's cmark-gfm gives each row every column, and a cell costs it some 370 bytes), a
// paragraph of so many "[" that the parser's look back over them takes seconds. Code
// between fences is passed over: the parser takes it as it stands.
constexpr int TableColumnCapacity = 35;
constexpr int BracketCapacity = 1'000;  // "[" in one paragraph
// Table cells one run lays out, each row counted at its table's columns: 1,000,000, some
// 370 MB in the parser. A menu of table rows of eight columns of eight characters (as many as
// 70 columns hold) is 99 x 520 x 8 = 411,840 cells: room for two such menus and more.
constexpr std::size_t TableCellCapacity = 1'000'000;
// Marks of inline Markdown one run parses ("[", "*", "_", "`", "<", "!", "&", "\\", "~"),
// outside code between fences: 8,000,000. The parser keeps a node or more for each, so text
// dense with them costs it five times what prose does a byte; the Markdown of /usr/share/doc
// holds one in twenty bytes, so 64 MiB of it holds 3.4 million.
constexpr std::size_t MarkCapacity = 8'000'000;
struct CostlyText {
    int line = 0;           // where it begins; 0 when the text has none
    std::string why;        // the rest of a message
    std::size_t cells = 0;  // the table cells the text makes
    std::size_t marks = 0;  // its marks of inline Markdown
};
CostlyText FindCostlyText(std::string_view text, std::size_t cellRoom, std::size_t markRoom);

// Text made of lines of a file, parsed: sourceLines holds, for each line of text, the line of
// the file it is, which StartLine and EndLine give for its nodes. A document parsed toLast
// lives until ReleaseDocuments, any other until ReleasePieces.
cmark_node* ParseLines(std::string_view text, std::vector<int> sourceLines, bool toLast);
void ReleasePieces();

// A document of a plan: it lives until ReleaseDocument frees it (once the leaves that show it
// are laid out), or ReleaseDocuments.
cmark_node* ParseDocument(std::string_view text);
void ReleaseDocument(cmark_node* document);

// A document parsed for a while, among the pieces' (an included file's, while it is laid
// out): ReleaseTo(mark) frees it, and every document parsed after it, where the others are
// kept to the end of the run.
struct ArenaMark {
    std::size_t chunks = 0;
    std::size_t used = 0;  // of the last of them
};
cmark_node* ParseAbove(std::string_view text, ArenaMark& mark);
void ReleaseTo(const ArenaMark& mark);

// The lines of its file where a node begins and ends.
int StartLine(cmark_node* node);
int EndLine(cmark_node* node);

bool IsIncludeLine(cmark_node* block);
// The paths an include line block names, one a line from its first, as the parser read
// them; none for any other block.
std::vector<std::string> IncludeLinePaths(cmark_node* block);

// The path of a line that is an include alone: "{{#include PATH}}", spaces around it.
std::optional<std::string> IncludePath(std::string_view line);

// Frees every document parsed since the last release, at once: freeing a tree node by node
// costs as much as its parse.
void ReleaseDocuments();

}  // namespace catmake
