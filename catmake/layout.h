// catmake/layout.h: the pieces every block's layout is made of, for render.cpp and table.cpp:
// a run of inlines gathered into text, text filled to a width, lines prefixed and parted. All
// of it works on code page 437 bytes, a byte a column, but for Gather, which gives UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catmake/lines.h"

struct cmark_node;

namespace catmake {

constexpr char Horizontal = '\xC4';  // ─
// A block quote or a list item narrows its blocks only while they keep this many columns:
// deeper nesting is laid out flush, so that no line ever passes the width. A table's field
// hangs its value after its label only while the value keeps as many.
constexpr std::size_t MinimumWidth = 20;

// The literal text of a code block, an HTML block or an inline; empty for none.
std::string_view Literal(cmark_node* node);

// utf8 appended to text, tabs and line ends as spaces: the layout makes its own lines.
void AppendSpaced(std::string& text, std::string_view utf8);

// How a run of inlines is gathered: as a paragraph shows them, or as the plain text of
// InlineText.
enum class Inlines { Shown, Plain };

// The footnotes a section cites, numbered from 1 in the order of their first reference, each
// its definition: cmark-gfm moves every definition cited to the end of its document, the k-th
// cited there the k-th, and gives each reference that k as its literal.
struct FootnoteList {
    std::vector<cmark_node*> cited;  // the number of each is its place + 1
    std::unordered_map<cmark_node*, std::size_t> numbers;
    cmark_node* document = nullptr;       // whose blocks are being laid out
    std::vector<cmark_node*> inDocument;  // its definitions, as cmark-gfm numbered them
};

// The document whose blocks are laid out next, for the references they hold.
void ReadFootnotesOf(cmark_node* document, FootnoteList& list);

// The number of the footnote a reference cites, in list; 0 when the reference cites none.
std::size_t FootnoteNumber(cmark_node* reference, FootnoteList& list);

// The addresses of a table's links, in UTF-8, moved out of its cells into notes under it: a
// cell shows "text [1]", and an address given as its own text only "[1]".
struct AddressNotes {
    std::vector<std::string> addresses;  // the number of each is its place + 1
    std::unordered_map<std::string, std::size_t> numbers;
};

// Where Gather puts what a paragraph does not show in place.
struct Asides {
    FootnoteList* footnotes = nullptr;  // without it, references are dropped
    AddressNotes* addresses = nullptr;  // without it, addresses stand after their text
};

// The UTF-8 text of node's inlines, appended to text. Shown keeps hard breaks as "\n", marks
// struck text "~text~" (a tilde, GFM's own mark for it, seldom stands at a word's edge in prose
// where a hyphen often does), gives links their address (but links to "#anchors" of the same
// document: no screen reaches an anchor) and footnote references their number, "[1]". Plain
// gives the words alone. Inline HTML is dropped either way.
void Gather(cmark_node* node, Inlines mode, std::string& text, const Asides& asides = {});

// Words (runs of bytes between spaces) filled greedily to width; a word wider than width
// begins on a line of its own and is cut, after the last "/" that leaves at least half the
// width on the line, else after other punctuation, else at width: an address is cut where it
// reads as cut.
void Fill(std::string_view text, std::size_t width, Lines& out);

// A blank line before the next block, unless it comes first since begin or one stands there.
void Separate(Lines& out, std::size_t begin);

// The line at begin gets first before it, the lines after it that are not empty indent spaces.
void PrefixLines(Lines& out, std::size_t begin, std::string_view first, std::size_t indent);

void TrimEnd(std::string& line);

}  // namespace catmake
