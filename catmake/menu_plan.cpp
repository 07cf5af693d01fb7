// catmake/menu_plan.cpp: the documents of a plan and their files.
#include "catmake/menu_plan.h"

#include <cmark-gfm.h>

#include <string>

#include "catmake/markdown.h"

namespace catmake {

const SourceFile& KeepFile(MenuPlan& plan, SourceFile file) {
    // A deque keeps its elements in place when it grows at the end, so the addresses held in
    // documents stay good as more files are added.
    plan.files.push_back(std::move(file));
    return plan.files.back();
}

cmark_node* AddDocument(MenuPlan& plan, const SourceFile& file) {
    cmark_node* document = ParseDocument(file.text);
    plan.documents[document] = &file;
    return document;
}

const SourceFile& FileOf(const MenuPlan& plan, cmark_node* node) {
    while (cmark_node_parent(node) != nullptr) node = cmark_node_parent(node);
    // Only root nodes are keys, hence the climb; at() throws std::out_of_range for a tree the plan
    // never recorded.
    return *plan.documents.at(node);
}

const SourceFile& TextFileOf(const MenuPlan& plan, const Leaf& leaf) {
    return FileOf(plan, leaf.blocks.empty() ? leaf.heading : leaf.blocks.front());
}

cmark_node* MadeHeading(MenuPlan& plan, const SourceFile& file, int line, std::string_view text) {
    std::string source(static_cast<std::size_t>(std::max(line, 1) - 1), '\n');
    source += "# ";
    for (const char c : text) {
        const bool punctuation = (c >= '!' && c <= '/') || (c >= ':' && c <= '@') ||
                                 (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
        if (punctuation) source += '\\';
        // A line break would end the heading early, so it becomes a space.
        source += c == '\n' || c == '\r' ? ' ' : c;
    }
    source += '\n';
    // This goes to the lasting arena, so ReleaseDocument does not free it; ReleaseDocuments does.
    cmark_node* document = ParseMarkdown(source);
    plan.documents[document] = &file;
    return cmark_node_first_child(document);
}

int HeadingLevel(cmark_node* node) {
    return cmark_node_get_type(node) == CMARK_NODE_HEADING ? cmark_node_get_heading_level(node) : 0;
}

std::vector<cmark_node*> TopBlocks(cmark_node* document) {
    std::vector<cmark_node*> blocks;
    for (cmark_node* child = cmark_node_first_child(document); child != nullptr;
         child = cmark_node_next(child)) {
        blocks.push_back(child);
    }
    return blocks;
}

}  // namespace catmake
