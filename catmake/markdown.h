// catmake/markdown.h: the one way catmake parses Markdown, for its sources and for its tests:
// cmark-gfm with its table and strikethrough extensions, and a block of catmake's own for an
// include line. A document lives in cmark's arena until ReleaseDocuments.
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
