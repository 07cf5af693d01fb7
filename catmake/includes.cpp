// catmake/includes.cpp: include lines read and their files laid out in their place. The
// parser finds the include lines (markdown.h); each file is read and parsed where it is
// included, so that every block knows its own file's lines.
#include "catmake/includes.h"

#include <cmark-gfm.h>

#include <algorithm>

#include "authoring/text.h"
#include "catmake/markdown.h"

namespace catmake {

namespace {
constexpr int IncludeDepth = 8;  // includes inside included Markdown, this deep at most

int LineOf(cmark_node* node) { return cmark_node_get_start_line(node); }
int ColumnOf(cmark_node* node) { return std::max(1, cmark_node_get_start_column(node)); }

// Whether any source line of the block is an include line.
bool HoldsIncludeLine(cmark_node* block, const SourceFile& file) {
    for (int k = LineOf(block); k <= cmark_node_get_end_line(block); ++k) {
        if (IncludePath(file.Line(k))) return true;
    }
    return false;
}

void RenderBlocks(Reading& reading, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                  Lines& lines, int depth);

void SayGuards(Reading& reading, const std::string& file, const RenderNotes& notes) {
    if (notes.guarded == 0) return;
    AddFinding(reading.messages, file, notes.firstGuardLine, 1, Severity::Note,
               authoring::Counted(notes.guarded, "line") +
                   " beginning with \"=\" given a leading space, the first here: "
                   "catbrowse takes a line that begins with \"=\" as the end of the "
                   "section");
}

std::vector<cmark_node*> TopBlocks(cmark_node* document) {
    std::vector<cmark_node*> blocks;
    for (cmark_node* child = cmark_node_first_child(document); child != nullptr;
         child = cmark_node_next(child)) {
        blocks.push_back(child);
    }
    return blocks;
}

void RenderInclude(Reading& reading, const SourceFile& from, int line, const std::string& path,
                   Lines& lines, int depth) {
    SourceFile included;
    std::string failure;
    const std::string full = JoinPath(FolderOf(from.path), path);
    if (depth >= IncludeDepth) failure = "is included too deep (is it including itself?)";
    if (!failure.empty() || !ReadSource(full, included, failure)) {
        AddFinding(reading.messages, from.path, line, 1, Severity::Error,
                   "the included file " + authoring::QuotedRaw(full) + " " + failure);
        return;
    }
    ReportReading(included, from.path, line, reading.messages);
    ReportCharactersOnce(reading, included);
    RenderNotes notes;
    if (!IsMarkdownName(full)) {
        RenderPlainText(included.text, lines, notes, 1);
        SayGuards(reading, included.path, notes);
        return;
    }
    cmark_node* document = ParseMarkdown(included.text);
    RenderBlocks(reading, included, TopBlocks(document), lines, depth + 1);
}

void RenderBlocks(Reading& reading, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                  Lines& lines, int depth) {
    RenderNotes notes;
    for (cmark_node* block : blocks) {
        if (IsIncludeLine(block)) {
            int line = LineOf(block);
            for (const std::string& path : IncludeLinePaths(block)) {
                RenderInclude(reading, file, line++, path, lines, depth);
            }
            continue;
        }
        const bool paragraph = cmark_node_get_type(block) == CMARK_NODE_PARAGRAPH;
        const bool code = cmark_node_get_type(block) == CMARK_NODE_CODE_BLOCK ||
                          cmark_node_get_type(block) == CMARK_NODE_HTML_BLOCK;
        if (!paragraph && !code && HoldsIncludeLine(block, file)) {
            AddFinding(reading.messages, file.path, LineOf(block), ColumnOf(block),
                       Severity::Warning,
                       "an include line inside a list, a quote or a table is shown as "
                       "text: give it a line of its own in the leaf's text");
        }
        RenderBlock(block, lines, notes);
    }
    SayGuards(reading, file.path, notes);
}
}  // namespace

void ReportCharactersOnce(Reading& reading, const SourceFile& file) {
    if (reading.scanned.insert(file.path).second) ReportReplacements(file, reading.messages);
}

void RenderText(Reading& reading, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                Lines& lines) {
    RenderBlocks(reading, file, blocks, lines, 0);
}

}  // namespace catmake
