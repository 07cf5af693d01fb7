// catmake/includes.cpp: include lines read and their files laid out in their place. The
// parser finds the include lines (markdown.h); each file is read and parsed where it is
// included, so that every block knows its own file's lines.
#include "catmake/includes.h"

#include <cmark-gfm.h>
#include <sys/stat.h>

#include <algorithm>

#include "authoring/text.h"
#include "catalogue/topic.h"
#include "catmake/line_range.h"
#include "catmake/links.h"
#include "catmake/manual_page.h"
#include "catmake/markdown.h"
#include "catmake/menu_plan.h"
#include "catmake/plain_text.h"

namespace catmake {

namespace {
constexpr int IncludeDepth = 8;  // includes inside included Markdown, this deep at most
constexpr auto TopicLines = static_cast<std::size_t>(catalogue::TopicLineCapacity);

// A file that does not stat (it is missing, say) is no one on the chain: reading it fails.
FileIdentity IdentityOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

int LineOf(cmark_node* node) { return StartLine(node); }
int ColumnOf(cmark_node* node) { return std::max(1, cmark_node_get_start_column(node)); }

// Whether any source line of the block is an include line.
bool HoldsIncludeLine(cmark_node* block, const SourceFile& file) {
    for (int k = LineOf(block); k <= EndLine(block); ++k) {
        if (IncludePath(file.Line(k))) return true;
    }
    return false;
}

void RenderBlocks(Reading& reading, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                  Lines& lines, Breaks& breaks, int depth);

// Lines of text past the first count ends of a line, which a leaf has no room for. Blank lines
// at the start are not counted, as they lay out as nothing: those of a line range's start.
std::string_view FirstLines(std::string_view text, std::size_t count) {
    for (std::size_t at = std::min(text.find_first_not_of(" \t\r\n\f"), text.size());
         at < text.size(); ++at) {
        if (text[at] != '\n' && text[at] != '\r' && text[at] != '\f') continue;
        if (count-- == 0) return text.substr(0, at);
    }
    return text;
}

// Reading stops at a leaf that passes the lines its menu still has room for: the parts it
// would be split into could never fit.
bool PassesRoom(Reading& reading, const std::string& file, int line, const Lines& lines) {
    if (reading.full || lines.size() <= reading.lineRoom) return reading.full;
    reading.full = true;
    AddFinding(reading.messages, file, line, 1, Severity::Error,
               "the leaf's text goes past the " + std::to_string(reading.lineRoom) +
                   " lines its menu has room for here (99 items of " + std::to_string(TopicLines) +
                   " lines, the parts of long sections counted): reading stops; split the "
                   "section or its menu");
    return true;
}

// Why the file cannot be included here, or empty.
std::string IncludeFault(const Reading& reading, const std::string& full, int depth) {
    const FileIdentity identity = IdentityOf(full);
    if (identity != FileIdentity{} &&
        std::find(reading.chainFiles.begin(), reading.chainFiles.end(), identity) !=
            reading.chainFiles.end()) {
        std::string chain;
        for (const std::string& name : reading.chain) chain += name + " includes ";
        return "would include itself without end: " + chain + full;
    }
    if (depth >= IncludeDepth)
        return "is included too deep: " + std::to_string(IncludeDepth) + " files deep at most";
    if (reading.includes >= IncludeCapacity) {  // checked last: it stops the reading
        return "is one include past the " + std::to_string(IncludeCapacity) +
               " that catmake reads in one run";
    }
    return {};
}

void SayGuards(Reading& reading, const std::string& file, const RenderNotes& notes) {
    if (notes.guarded == 0) return;
    AddFinding(reading.messages, file, notes.firstGuardLine, 1, Severity::Note,
               authoring::Counted(notes.guarded, "line") +
                   " beginning with \"=\" given a leading space, the first here: "
                   "catbrowse takes a line that begins with \"=\" as the end of the "
                   "section");
}

// groff's layout of a manual page, or an error at the include: groff is the run's reading too.
bool LayOutManualPage(Reading& reading, const std::string& from, int line, const SourceFile& page,
                      std::string& shown) {
    std::string failure;
    const GroffOutcome outcome =
        LayOutManualPage(page, {ReadCapacity - reading.bytes, GroffMilliseconds}, shown, failure);
    reading.bytes += shown.size();
    if (outcome == GroffOutcome::Laid) return true;
    AddFinding(reading.messages, from, line, 1, Severity::Error, failure);
    if (outcome == GroffOutcome::PastRoom) reading.full = true;
    return false;
}

void SayWrappedCode(Reading& reading, const std::string& file, const RenderNotes& notes) {
    for (const WrappedCode& code : notes.wrappedCode) {
        AddFinding(reading.messages, file, code.line, code.column, Severity::Warning,
                   authoring::Counted(code.wide, "line") + " of this code block " +
                       (code.wide == 1 ? "is" : "are") + " wider than " +
                       std::to_string(code.width) + " columns: wrapped, marked with " +
                       std::string(CodeContinuedUtf8));
    }
}

void RenderInclude(Reading& reading, const SourceFile& from, int line, const std::string& path,
                   Lines& lines, Breaks& breaks, int depth) {
    SourceFile included;
    if (!ReadIncluded(reading, from, line, path, depth, included)) return;
    const std::string& full = included.path;
    const bool manualPage = !IsMarkdownName(full) && IsManualPage(full, included.text);
    RenderNotes notes;
    if (!IsMarkdownName(full)) {
        std::string shown;  // a manual page's layout, which groff makes
        if (manualPage && !LayOutManualPage(reading, from.path, line, included, shown)) return;
        const std::size_t room = reading.lineRoom - std::min(reading.lineRoom, lines.size());
        const std::size_t before = lines.size();
        RenderPlainText(FirstLines(manualPage ? shown : included.text, room), lines, notes, 1);
        RecordText(lines, before, breaks);
        SayGuards(reading, included.path, notes);
        PassesRoom(reading, from.path, line, lines);
        return;
    }
    if (!IsCheapToParse(reading, included)) return;
    // Nothing of the document is used once its lines are laid out: its nodes go at once, so
    // that a source of many includes holds one file's (and those it includes) at a time.
    ArenaMark mark;
    cmark_node* document = ParseAbove(included.text, mark);
    reading.chain.push_back(full);
    reading.chainFiles.push_back(IdentityOf(full));
    RenderBlocks(reading, included, TopBlocks(document), lines, breaks, depth + 1);
    reading.chain.pop_back();
    reading.chainFiles.pop_back();
    ReleaseTo(mark);
}

void RenderBlocks(Reading& reading, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                  Lines& lines, Breaks& breaks, int depth) {
    // Its links lead from its own folder; the document around it takes its own back after.
    struct Folder {
        std::string before;
        ~Folder() { EnterDocumentFolder(std::move(before)); }
    } const folder{EnterDocumentFolder(FolderOf(file.path))};
    RenderNotes notes;
    for (cmark_node* block : blocks) {
        if (reading.full) break;
        if (IsIncludeLine(block)) {
            int line = LineOf(block);
            for (const std::string& path : IncludeLinePaths(block)) {
                if (reading.full) break;
                RenderInclude(reading, file, line++, path, lines, breaks, depth);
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
        const std::size_t before = lines.size();
        RenderBlock(block, lines, notes);
        RecordBlock(block, lines, before, breaks);
        PassesRoom(reading, file.path, LineOf(block), lines);
    }
    AppendFootnotes(lines, notes);  // an included document's footnotes close its own text
    SayGuards(reading, file.path, notes);
    SayWrappedCode(reading, file.path, notes);
}
}  // namespace

bool IsCheapToParse(Reading& reading, const SourceFile& file) {
    const CostlyText costly =
        FindCostlyText(file.text, TableCellCapacity - reading.cells, MarkCapacity - reading.marks);
    reading.cells += costly.cells;
    reading.marks += costly.marks;
    if (costly.line == 0) return true;
    AddFinding(reading.messages, file.path, costly.line, 1, Severity::Error,
               costly.why + "; the file is read no further");
    reading.full = true;
    return false;
}

void BeginReading(Reading& reading, const SourceFile& source) {
    reading.bytes = source.text.size();
    reading.chain.assign(1, source.path);
    reading.chainFiles.assign(1, IdentityOf(source.path));
}

void ReportCharactersOnce(Reading& reading, const SourceFile& file) {
    if (reading.scanned.insert(file.path).second) ReportReplacements(file, reading.messages);
}

bool ReadIncluded(Reading& reading, const SourceFile& from, int line, const std::string& path,
                  int depth, SourceFile& included, FrontMatter* front) {
    std::string name = path;
    const LineRange range = SplitLineRange(name);
    const std::string full = JoinPath(FolderOf(from.path), name);
    std::string failure = range.given ? RangeFault(range) : std::string();
    if (failure.empty()) failure = IncludeFault(reading, full, depth);
    ++reading.includes;  // a failed one too: each may be an error of its own
    if (!failure.empty() || !ReadSource(full, included, failure, ReadCapacity - reading.bytes)) {
        AddFinding(reading.messages, from.path, line, 1, Severity::Error,
                   "the included file " + authoring::QuotedRaw(full) + " " + failure);
        // Every include after these would fail as well: reading stops.
        if (IsPastRoom(failure) || reading.includes >= IncludeCapacity) reading.full = true;
        return false;
    }
    reading.bytes += included.text.size();
    ReportReading(included, from.path, line, reading.messages);
    if (range.given) {
        const int count = LineCount(included);
        const std::string has = "the included file " + authoring::QuotedRaw(full) + " has " +
                                authoring::Counted(count, "line") + ", and the range " +
                                RangeText(range);
        if (range.first > count) {
            AddFinding(reading.messages, from.path, line, 1, Severity::Warning,
                       has + " begins past its end: nothing of it is included");
        } else if (range.last != ToTheEnd && range.last > count) {
            AddFinding(reading.messages, from.path, line, 1, Severity::Warning,
                       has + " goes past its end: included to its end");
        }
        KeepLines(included, range);
    }
    if (IsMarkdownName(full)) {
        const FrontMatter found = FindFrontMatter(included);
        BlankFrontMatter(included, found);
        if (front != nullptr) *front = found;
    } else if (!IsManualPage(full, included.text)) {
        DropAttributes(included);  // a pager's bold and underline are their letters
    }
    if (!range.given) {
        ReportCharactersOnce(reading, included);
    } else if (reading.excerpts.insert(full + ":" + RangeText(range)).second) {
        reading.scanned.insert(full);
        ReportReplacements(included, reading.messages);
    }
    return true;
}

void RenderText(Reading& reading, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                Lines& lines, Breaks& breaks) {
    RenderBlocks(reading, file, blocks, lines, breaks, 0);
}

}  // namespace catmake
