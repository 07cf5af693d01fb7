// catmake/layout.cpp: the pieces the layouts of blocks share.
#include "catmake/layout.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <string>
#include <vector>

namespace catmake {

namespace {
constexpr std::string_view MailTo = "mailto:";
constexpr std::string_view Http = "http://";

// An autolink shows its address once; so does a link written with its address as its text,
// with or without the "http://" or "mailto:" before it.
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
}  // namespace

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
