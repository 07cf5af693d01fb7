// catmake/link_lists.cpp: lists and paragraphs of links told apart from text.
#include "catmake/link_lists.h"

#include <cmark-gfm.h>

namespace catmake {

namespace {
cmark_node_type TypeOf(cmark_node* node) { return cmark_node_get_type(node); }

bool IsSpace(cmark_node* inline_) {
    const cmark_node_type type = TypeOf(inline_);
    if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) return true;
    if (type != CMARK_NODE_TEXT) return false;
    const char* text = cmark_node_get_literal(inline_);
    return std::string_view(text != nullptr ? text : "").find_first_not_of(" \t") ==
           std::string_view::npos;
}

}  // namespace

// Looks at direct children only, so a link inside emphasis counts as text. An empty result also
// comes from a paragraph without links, so callers can't tell the two apart.
std::vector<cmark_node*> LinksOnly(cmark_node* paragraph) {
    std::vector<cmark_node*> links;
    for (cmark_node* child = cmark_node_first_child(paragraph); child != nullptr;
         child = cmark_node_next(child)) {
        if (TypeOf(child) == CMARK_NODE_LINK) {
            links.push_back(child);
        } else if (!IsSpace(child)) {
            return {};
        }
    }
    return links;
}

// Recurses through nested lists, and one item that does not fit at any depth fails the whole list.
// An empty item fails, as does a paragraph with two links; a list without items passes.
bool IsListOfLinks(cmark_node* list) {
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item)) {
        cmark_node* paragraph = cmark_node_first_child(item);
        if (paragraph == nullptr || TypeOf(paragraph) != CMARK_NODE_PARAGRAPH ||
            LinksOnly(paragraph).size() != 1) {
            return false;
        }
        for (cmark_node* rest = cmark_node_next(paragraph); rest != nullptr;
             rest = cmark_node_next(rest)) {
            if (TypeOf(rest) != CMARK_NODE_LIST || !IsListOfLinks(rest)) return false;
        }
    }
    return true;
}

// Decodes in a single pass, so "%2520" becomes "%20" and not a space. Bytes are restored one by
// one, which puts a multibyte UTF-8 character back together.
std::string DecodedAddress(std::string_view address) {
    std::string text;
    for (std::size_t at = 0; at < address.size(); ++at) {
        const auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // A "%" without two hex digits after it is kept as written, as in "50%" or "%zz"; the
        // bound on at + 2 keeps both digits inside the address. For "%20" the byte is 2 * 16 + 0 =
        // 32, a space.
        if (address[at] == '%' && at + 2 < address.size() && hex(address[at + 1]) >= 0 &&
            hex(address[at + 2]) >= 0) {
            text += static_cast<char>(hex(address[at + 1]) * 16 + hex(address[at + 2]));
            at += 2;
        } else {
            text += address[at];
        }
    }
    return text;
}

}  // namespace catmake
