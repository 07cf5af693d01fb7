// catmake/link_lists.h: the links of a book's lists, which a summary and a folder's index are
// made of: a paragraph or a list of links only, told apart from text, and the file a link's
// address names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct cmark_node;

namespace catmake {

// The links of a paragraph, when it holds nothing else (spaces and line breaks aside); none
// when it holds text.
std::vector<cmark_node*> LinksOnly(cmark_node* paragraph);

// Whether a list is a summary's: each item one link alone, and lists of the same kind nested
// after it.
bool IsListOfLinks(cmark_node* list);

// The text a percent-encoded address stands for: "a%20b.md" is "a b.md".
std::string DecodedAddress(std::string_view address);

}  // namespace catmake
