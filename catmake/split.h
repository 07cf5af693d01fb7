// catmake/split.h: a section too long for the viewer, in parts cut where the document breaks.
// The layout of a leaf's text (includes.cpp) records in Breaks where each block it appends
// begins; SplitSection reads only that table and the lines, never the Markdown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catmake/lines.h"

struct cmark_node;

namespace catmake {

enum class BreakKind {
    Heading,  // a heading of the text: the best place for a cut
    Block,    // any other block: a paragraph, a list, a quote, a code block, a table, plain text
    Item,     // an item of a top-level list, after its first
};

// Where a block of a section's lines begins: a cut may come before it. The lines from one
// start to the next are one block's, never cut unless they alone are longer than a part.
struct BlockStart {
    std::size_t line = 0;  // index in the section's lines of the block's first line
    BreakKind kind = BreakKind::Block;
    int level = 0;      // a heading's level
    std::string title;  // a heading's text, code page 437
};
using Breaks = std::vector<BlockStart>;  // in the order of their lines

// The block that RenderBlock (or any layout that appends as it does) has just appended to
// lines, past before, recorded: a heading with its level and text, a top-level list with the
// start of each item as well. A thematic break is left with the block before it.
void RecordBlock(cmark_node* block, const Lines& lines, std::size_t before, Breaks& breaks);
// Lines appended past before that have no blocks of their own, as plain text.
void RecordText(const Lines& lines, std::size_t before, Breaks& breaks);

struct SectionPart {
    Lines lines;
    std::string heading;  // the first heading of the text in it, else the one in force at its
                          // start; empty for none
};

// A section longer than the viewer takes (catalogue::TopicLineCapacity lines) in as few parts
// as the blocks allow, each at most that long and all about as long as each other. A cut
// comes before a heading where one is near, else before a block, else between the items of a
// list; a heading is never the last of a part. A block longer than a part is cut inside, after
// a blank line where one is near, keeping two lines of it on each side. The blank lines at a
// cut are dropped. A section that fits is one part.
std::vector<SectionPart> SplitSection(Lines lines, const Breaks& breaks);

// The item of the part k of count of a section titled title: "NEWS (2/4): man-db 2.7.3", the
// heading shortened at a word to catalogue::MenuLineWidth; just "NEWS (2/4)" without a heading.
// title leaves room for " (k/count)".
std::string PartTitle(std::string_view title, std::size_t k, std::size_t count,
                      std::string_view heading);

}  // namespace catmake
