// catmake/layout.cpp: the pieces the layouts of blocks share.
#include "catmake/layout.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "catmake/links.h"

namespace catmake {

namespace {
constexpr std::string_view MailTo = "mailto:";
constexpr std::string_view Http = "http://";

std::string Numbered(std::size_t number) { return "[" + std::to_string(number) + "]"; }

// An address as one word: a space or a tab in it (an address written in "<>" may hold them)
// as a browser sends it, so that filling never parts it.
void AppendAddress(std::string& text, std::string_view url) {
    for (const char c : url) {
        if (c == ' ') {
            text += "%20";
        } else if (c == '\t') {
            text += "%09";
        } else {
            text += c;
        }
    }
}

// A table's note for the address: the number of an earlier note of the same address, or of a
// new one.
std::size_t NoteFor(AddressNotes& notes, std::string_view url) {
    std::string address;
    AppendAddress(address, url.starts_with(MailTo) ? url.substr(MailTo.size()) : url);
    const auto [at, added] = notes.numbers.try_emplace(address, notes.addresses.size() + 1);
    if (added) notes.addresses.push_back(std::move(address));
    return at->second;
}

// An autolink shows its address once; so does a link written with its address as its text,
// with or without the "http://" or "mailto:" before it. A link to an anchor shows its text
// alone, and one to a document of the catalogue where the menus lead to it (links.h).
void EndLink(cmark_node* link, std::string& text, std::size_t from, AddressNotes* notes) {
    const char* address = cmark_node_get_url(link);
    const std::string_view url = address != nullptr ? address : "";
    const std::string_view shown = std::string_view(text).substr(from);
    if (const std::string place = PlaceOfLink(url); !place.empty()) {
        text += " (see " + place + ")";
        return;
    }
    const auto prefixed = [&](std::string_view prefix) {
        return url.size() == prefix.size() + shown.size() && url.starts_with(prefix) &&
               url.substr(prefix.size()) == shown;
    };
    if (url.empty() || url.front() == '#') return;
    const bool addressShown = prefixed(MailTo) || prefixed(Http) || shown == url;
    if (notes != nullptr) {
        const std::size_t number = NoteFor(*notes, url);
        if (addressShown) {
            text.erase(from);
        } else {
            text += ' ';
        }
        text += Numbered(number);
        return;
    }
    if (addressShown) {
        if (shown == url && shown.starts_with(MailTo)) text.erase(from, MailTo.size());
        return;
    }
    text += " <";
    AppendAddress(text, url);
    text += '>';
}

// Where a word wider than width is cut: after the last "/" that leaves at least half the width
// on the line, else after other punctuation that does, else at width.
std::size_t CutOf(std::string_view word, std::size_t width) {
    const std::string_view head = word.substr(0, width);
    for (const std::string_view marks : {std::string_view("/"), std::string_view("-.?&=#,;:_")}) {
        const std::size_t at = head.find_last_of(marks);
        if (at != std::string_view::npos && 2 * (at + 1) >= width) return at + 1;
    }
    return width;
}
}  // namespace

void ReadFootnotesOf(cmark_node* document, FootnoteList& list) {
    if (document == list.document) return;
    list.document = document;
    list.inDocument.clear();
    for (cmark_node* block = cmark_node_last_child(document);
         block != nullptr && cmark_node_get_type(block) == CMARK_NODE_FOOTNOTE_DEFINITION;
         block = cmark_node_previous(block)) {
        list.inDocument.push_back(block);
    }
    std::reverse(list.inDocument.begin(), list.inDocument.end());
}

std::size_t FootnoteNumber(cmark_node* reference, FootnoteList& list) {
    const std::string_view literal = Literal(reference);
    std::size_t number = 0;
    std::from_chars(literal.data(), literal.data() + literal.size(), number);
    if (number == 0 || number > list.inDocument.size()) return 0;
    cmark_node* definition = list.inDocument[number - 1];
    const auto [at, added] = list.numbers.try_emplace(definition, list.cited.size() + 1);
    if (added) list.cited.push_back(definition);
    return at->second;
}

void AppendSpaced(std::string& text, std::string_view utf8) {
    const std::size_t from = text.size();
    text += utf8;
    std::replace_if(
        text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
        [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
}

std::string_view Literal(cmark_node* node) {
    const char* literal = cmark_node_get_literal(node);
    return literal != nullptr ? literal : "";
}

void Gather(cmark_node* node, Inlines mode, std::string& text, const Asides& asides) {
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
                    EndLink(inner, text, links.back(), asides.addresses);
                    links.pop_back();
                }
                break;
            case CMARK_NODE_FOOTNOTE_REFERENCE:
                // entered and left, as cmark's iterator takes it for a container
                if (!enter || mode == Inlines::Plain || asides.footnotes == nullptr) break;
                if (const std::size_t number = FootnoteNumber(inner, *asides.footnotes)) {
                    text += Numbered(number);
                }
                break;
            default:  // emphasis and the like show their children
                if (mode == Inlines::Shown &&
                    std::strcmp(cmark_node_get_type_string(inner), "strikethrough") == 0) {
                    text += '~';
                }
                break;
        }
    }
    cmark_iter_free(iter);
}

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
        while (word.size() > width) {
            const std::size_t cut = CutOf(word, width);
            out.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        line = word;
    }
    if (!line.empty()) out.push_back(std::move(line));
}

void Separate(Lines& out, std::size_t begin) {
    if (out.size() > begin && !out.back().empty()) out.emplace_back();
}

void PrefixLines(Lines& out, std::size_t begin, std::string_view first, std::size_t indent) {
    out[begin].insert(0, first);
    for (std::size_t i = begin + 1; i < out.size(); ++i) {
        if (!out[i].empty()) out[i].insert(0, indent, ' ');
    }
}

void TrimEnd(std::string& line) { line.erase(line.find_last_not_of(' ') + 1); }

}  // namespace catmake
