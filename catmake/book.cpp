// catmake/book.cpp: an mdBook summary as a plan of menus.
#include "catmake/book.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "authoring/text.h"
#include "catalogue/menu_list.h"
#include "catmake/chapters.h"
#include "catmake/front_matter.h"
#include "catmake/link_lists.h"
#include "catmake/markdown.h"
#include "catmake/menu_plan.h"
#include "catmake/render.h"

namespace catmake {

namespace {
// Turns the parsed Markdown of a summary into a plan of menus in two passes. ReadSummary walks the
// document's blocks into a tree of Chapter, dropping what names no page and saying so; then
// PlanTop turns each top chapter into menus and leaves of the plan, from which BuildPlannedOutline
// fills the outline. A Reader carries the summary, the message state and the plan through both
// passes. Chapters and leaves point at nodes of parsed documents, so those documents must stay
// alive until the plan has been laid out. IsSummary is asked beforehand whether a source is to be
// read this way.
constexpr std::string_view SummaryName = "SUMMARY.md";
constexpr int ThirdLevelTop = catalogue::ThirdLevelTopItem;

int LineOf(cmark_node* node) { return cmark_node_get_start_line(node); }
// Columns in messages count from 1; a node without a recorded column gives 0, which is raised to
// 1.
int ColumnOf(cmark_node* node) { return std::max(1, cmark_node_get_start_column(node)); }
cmark_node_type TypeOf(cmark_node* node) { return cmark_node_get_type(node); }

// One entry of the summary.
struct Chapter {
    // Not owned: the node belongs to a parsed document, so a chapter must not be used after
    // ReleaseDocuments.
    cmark_node* name = nullptr;  // what holds its text: the link's paragraph, or a made heading
    std::string target;          // the page, relative to the summary's folder; empty: a draft
    int line = 0;
    std::vector<Chapter> children;
};

// A line is one a summary may begin with: an item's mark, a link, a level-1 heading, a rule.
bool MayBeSummaryLine(std::string_view line) {
    // On a blank line find_first_not_of gives npos, and remove_prefix past the end is undefined,
    // so the cut is held to the line's length. Indentation of any depth passes, as nested items
    // have it.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (line.empty() || line.starts_with("# ") || line == "#") return true;
    // Looser than Markdown's own rule: a lone "-" passes too. That does no harm, since IsSummary
    // still judges the parsed blocks.
    if (line.find_first_not_of("-*_ ") == std::string_view::npos) return true;  // a rule
    const char first = line.front();
    if (first == '[') return true;
    // The mark needs a blank after it, so "*emphasis*" at a line's start is no item. A numbered
    // item such as "1. [A](a.md)" fails here, so a source holding one counts as a summary by its
    // file name alone.
    return (first == '-' || first == '*' || first == '+') && line.size() > 1 && line[1] == ' ';
}

// One summary read: its file, its plan, and what is said.
struct Reader {
    // References only: the summary, the message state and the plan are locals or arguments of
    // BuildSummaryOutline and outlive the reader.
    const SourceFile& summary;
    Reading& reading;
    MenuPlan& plan;
    bool saidText = false;  // text that is no link, said once
};

void Say(Reader& reader, int line, int column, Severity severity, std::string text) {
    AddFinding(reader.reading.messages, reader.summary.path, line, column, severity,
               std::move(text));
}

// A link's chapter; false, said, for one that names no page of the book.
bool ChapterOf(Reader& reader, cmark_node* link, cmark_node* name, int line, Chapter& chapter) {
    const char* url = cmark_node_get_url(link);
    std::string_view address = url != nullptr ? url : "";
    // "page.md#part" becomes "page.md"; an address that is only "#part" becomes empty and is then
    // handled as a draft. Without a '#', find gives npos and the whole address stays. The cut
    // comes before the test for "://", so such text behind a '#' does not make a page an outside
    // link.
    address = address.substr(0, address.find('#'));  // a page's place: the page
    chapter.name = name;
    chapter.line = line;
    if (address.find("://") != std::string_view::npos || address.starts_with("mailto:")) {
        Say(reader, line, ColumnOf(name), Severity::Warning,
            "a link out of the book, to " + authoring::QuotedRaw(address) +
                ": catmake reads no address; left out");
        return false;
    }
    chapter.target = DecodedAddress(address);
    return true;
}

// Declared ahead because ReadItem and ReadList call each other, once for each level of nesting.
void ReadList(Reader& reader, cmark_node* list, std::vector<Chapter>& chapters);

// The first link among a paragraph's inlines, or null.
cmark_node* FirstLink(cmark_node* paragraph) {
    // Looks at the direct children alone: a link inside emphasis is not found, and the item then
    // counts as text without a link.
    for (cmark_node* child = cmark_node_first_child(paragraph); child != nullptr;
         child = cmark_node_next(child)) {
        if (TypeOf(child) == CMARK_NODE_LINK) return child;
    }
    return nullptr;
}

// An item: its paragraph names it, and its first link is its page; an item of text alone is
// a menu's name, with no page of its own.
void ReadItem(Reader& reader, cmark_node* item, std::vector<Chapter>& chapters) {
    cmark_node* paragraph = cmark_node_first_child(item);
    if (paragraph != nullptr && TypeOf(paragraph) != CMARK_NODE_PARAGRAPH) paragraph = nullptr;
    cmark_node* link = paragraph != nullptr ? FirstLink(paragraph) : nullptr;
    Chapter chapter;
    bool named = false;
    if (link != nullptr) {
        // The name is the whole paragraph, not just the link, so text beside the link is part of
        // the item's title. A link out of the book leaves named false, and the item itself is
        // dropped below.
        named = ChapterOf(reader, link, paragraph, LineOf(paragraph), chapter);
    } else if (paragraph != nullptr) {
        chapter = {paragraph, {}, LineOf(paragraph), {}};
        named = true;
    }
    // Nested lists are read even when the item's own link was refused, because its children may
    // still be pages of the book.
    for (cmark_node* rest = paragraph != nullptr ? cmark_node_next(paragraph) : nullptr;
         rest != nullptr; rest = cmark_node_next(rest)) {
        if (TypeOf(rest) == CMARK_NODE_LIST) ReadList(reader, rest, chapter.children);
    }
    if (!named) {
        if (!chapter.children.empty()) {
            // The children of a refused item take its place: an outside link with two pages nested
            // under it gives two chapters at the item's own level, in their order.
            chapters.insert(chapters.end(), chapter.children.begin(), chapter.children.end());
        }
        return;
    }
    // A draft with children is kept, as a menu without a page of its own. After this check a
    // chapter has a target, children or both, which PlanTop and AddLeaves rely on.
    if (chapter.target.empty() && chapter.children.empty()) {
        Say(reader, chapter.line, ColumnOf(chapter.name), Severity::Warning,
            link == nullptr ? "an item of the summary with no link and nothing under it: left out"
                            : "a draft chapter, a link with no page: left out");
        return;
    }
    chapters.push_back(std::move(chapter));
}

void ReadList(Reader& reader, cmark_node* list, std::vector<Chapter>& chapters) {
    // Appends to what the caller has gathered, so top-level lists separated by a rule or a part
    // title run on as one menu.
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item)) {
        ReadItem(reader, item, chapters);
    }
}

// Links in a paragraph of their own, mdBook's prefix and suffix chapters: each a top item. A
// paragraph of several links names each by a heading of its own, at the link's line.
void ReadParagraph(Reader& reader, cmark_node* paragraph, std::vector<Chapter>& chapters) {
    // Empty when the paragraph holds anything besides links; IsSummary uses the same test to
    // refuse a source.
    const std::vector<cmark_node*> links = LinksOnly(paragraph);
    if (links.empty()) {
        if (!reader.saidText) {
            Say(reader, LineOf(paragraph), ColumnOf(paragraph), Severity::Warning,
                "text in the summary that is no link: left out; a summary holds links to pages");
        }
        reader.saidText = true;
        return;
    }
    int line = LineOf(paragraph);
    for (cmark_node* child = cmark_node_first_child(paragraph); child != nullptr;
         child = cmark_node_next(child)) {
        if (TypeOf(child) == CMARK_NODE_SOFTBREAK || TypeOf(child) == CMARK_NODE_LINEBREAK) {
            ++line;
        }
        if (TypeOf(child) != CMARK_NODE_LINK) continue;
        // A lone link can be named by its paragraph. With several, the paragraph would give each
        // chapter the text of all of them, so each gets a made heading with its own text.
        cmark_node* name = links.size() == 1
                               ? paragraph
                               : MadeHeading(reader.plan, reader.summary, line, InlineText(child));
        Chapter chapter;
        if (!ChapterOf(reader, child, name, line, chapter)) continue;
        if (chapter.target.empty()) {
            Say(reader, line, ColumnOf(name), Severity::Warning,
                "a draft chapter, a link with no page: left out");
            continue;
        }
        chapters.push_back(std::move(chapter));
    }
}

std::vector<Chapter> ReadSummary(Reader& reader, cmark_node* document) {
    std::vector<Chapter> chapters;
    bool first = true;
    // The step clears first after every block, also after one left by break, since break leaves
    // only the switch. So a level-1 heading is the title in first place alone, and a part title
    // anywhere later.
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block), first = false) {
        switch (TypeOf(block)) {
            case CMARK_NODE_LIST:
                ReadList(reader, block, chapters);
                break;
            case CMARK_NODE_PARAGRAPH:
                ReadParagraph(reader, block, chapters);
                break;
            case CMARK_NODE_THEMATIC_BREAK:
                break;  // a line between groups of chapters in mdBook's list; the menu has none
            case CMARK_NODE_HEADING:
                if (first && cmark_node_get_heading_level(block) == 1) break;  // the title
                Say(reader, LineOf(block), ColumnOf(block), Severity::Warning,
                    cmark_node_get_heading_level(block) == 1
                        ? "a part title: catbrowse's menus have no level for parts, so it is "
                          "left out, and its chapters follow those before them in the top menu"
                        : "a heading in the summary, which holds links to pages: left out");
                break;
            default:
                Say(reader, LineOf(block), ColumnOf(block), Severity::Warning,
                    "a block in the summary that is no list of links: left out");
                break;
        }
    }
    return chapters;
}

// A leaf whose text is the chapter's page, as an include line at the chapter's line would
// show it.
Leaf PageLeaf(Reader& reader, const Chapter& chapter) {
    std::string text(static_cast<std::size_t>(chapter.line - 1), '\n');
    text += "{{#include " + chapter.target + "}}\n";
    cmark_node* document = ParseMarkdown(text);
    // Records the summary as the source of this small document, so that a node of it can be traced
    // to a file like any other.
    reader.plan.documents[document] = &reader.summary;
    return {chapter.name, {cmark_node_first_child(document)}};
}

void SayTooDeep(Reader& reader, const Chapter& chapter) {
    // An error rather than a warning, so Build writes no catalogue. Planning goes on all the same,
    // and one run names every item nested too deep.
    Say(reader, chapter.line, ColumnOf(chapter.name), Severity::Error,
        "an item nested this deep: catbrowse has a third menu level under the second top "
        "item only, so a list nests two deep, or three in the second top item; move it up a "
        "level");
}

// The leaves of a menu: its own page first, then its nested items, each a page.
void AddLeaves(Reader& reader, const Chapter& menu, std::vector<Leaf>& leaves) {
    if (!menu.target.empty()) leaves.push_back(PageLeaf(reader, menu));
    for (const Chapter& child : menu.children) {
        for (const Chapter& deeper : child.children) SayTooDeep(reader, deeper);
        // A child without a page has children, as ReadItem drops it otherwise, and those were just
        // reported; passing over it here loses nothing unsaid.
        if (!child.target.empty()) leaves.push_back(PageLeaf(reader, child));
    }
}

void PlanChapters(Reader& reader, const Chapter& chapter, ChapterRole role,
                  std::vector<Second>& seconds, std::vector<Leaf>& thirds) {
    AddChapters(reader.reading, reader.plan, reader.summary, chapter.line, chapter.target, role,
                chapter.name, seconds, thirds);
}

void PlanTop(Reader& reader, const Chapter& chapter, bool second) {
    reader.plan.tops.push_back({chapter.name, {}});
    // Refers into the last element of tops, so nothing may be added to tops until this function is
    // done.
    std::vector<Second>& seconds = reader.plan.tops.back().seconds;
    // Without children the chapter must have a page, and the page's own chapters fill the menu: as
    // menus under the second top item, as leaves elsewhere. The vector for thirds is a throwaway
    // here.
    if (chapter.children.empty()) {
        std::vector<Leaf> none;
        PlanChapters(reader, chapter, second ? ChapterRole::Menus : ChapterRole::Leaves, seconds,
                     none);
        return;
    }
    if (!second) {
        std::vector<Leaf> leaves;
        AddLeaves(reader, chapter, leaves);
        // Outside the second top item there is no third level, so each leaf becomes an item with
        // an empty list of thirds.
        std::transform(leaves.begin(), leaves.end(), std::back_inserter(seconds), [](Leaf& leaf) {
            return Second{std::move(leaf), {}, nullptr};
        });
        return;
    }
    if (!chapter.target.empty()) {
        // The page of a top item that also has nested items becomes a first menu under the same
        // name, holding the page's chapters.
        seconds.push_back({{chapter.name, {}}, {}, nullptr});
        // The last argument lies inside the last element of seconds; adding to seconds during the
        // call could leave it dangling.
        PlanChapters(reader, chapter, ChapterRole::Thirds, seconds, seconds.back().thirds);
    }
    for (const Chapter& menu : chapter.children) {
        seconds.push_back({{menu.name, {}}, {}, nullptr});
        if (menu.children.empty()) {
            PlanChapters(reader, menu, ChapterRole::Thirds, seconds, seconds.back().thirds);
        } else {
            // With nested items, the menu's own page is its first leaf, not split into chapters.
            AddLeaves(reader, menu, seconds.back().thirds);
        }
    }
}

}  // namespace

bool IsSummary(const SourceFile& source) {
    const std::string_view path = source.path;
    const std::size_t slash = path.rfind('/');
    // The name decides before any look at the content, and its case counts. Without a slash the
    // whole path is the name.
    if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) == SummaryName) return true;
    // The lines first, so that an ordinary source is seldom parsed twice.
    const int lines = static_cast<int>(source.lineStarts.size());
    for (int k = 1; k <= lines; ++k) {
        if (!MayBeSummaryLine(source.Line(k))) return false;
    }
    // Text that would be costly to parse is not parsed just to learn its shape; it counts as no
    // summary.
    if (FindCostlyText(source.text, TableCellCapacity, MarkCapacity).line != 0) return false;
    cmark_node* document = ParseMarkdown(source.text);
    bool links = false;
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block)) {
        switch (TypeOf(block)) {
            case CMARK_NODE_HEADING:
                // The line test does not catch every such heading: a link with "---" directly
                // under it passes there, but parses as a level-2 heading.
                if (cmark_node_get_heading_level(block) != 1) return false;
                break;
            case CMARK_NODE_THEMATIC_BREAK:
                break;
            case CMARK_NODE_LIST:
                if (!IsListOfLinks(block)) return false;
                links = true;
                break;
            case CMARK_NODE_PARAGRAPH:
                if (LinksOnly(block).empty()) return false;
                links = true;
                break;
            default:
                return false;
        }
    }
    // False for an empty source or one of titles and rules alone, which pass all the tests above.
    return links;
}

void BuildSummaryOutline(const SourceFile& given, Outline& outline, Messages& messages) {
    FrontMatter front;
    SourceFile stripped;
    // The result may refer to stripped, which is therefore declared here and lives as long as
    // summary is used.
    const SourceFile& summary = WithoutFrontMatter(given, stripped, front);
    Reading reading = StartReading(summary, messages);
    // Comes before AddDocument, so on this return the summary has not been parsed and the outline
    // is left as it was given.
    if (!IsCheapToParse(reading, summary)) return;
    MenuPlan plan;
    Reader reader{summary, reading, plan};
    const std::vector<Chapter> chapters = ReadSummary(reader, AddDocument(plan, summary));
    if (chapters.empty()) {
        AddFinding(messages, summary.path, 1, 1, Severity::Error,
                   "the summary links to no page: a catalogue needs at least one top item");
        // No plan is laid out on this path, so the parsed documents are let go here; the chapters'
        // nodes must not be touched afterwards.
        ReleaseDocuments();
        return;
    }
    for (std::size_t t = 0; t < chapters.size(); ++t) {
        // Menu positions count from 1 and t from 0, so the chapter at t = 1 is the second top
        // item, the one with a third level. Chapters left out in reading take no position.
        PlanTop(reader, chapters[t], t + 1 == static_cast<std::size_t>(ThirdLevelTop));
    }
    BuildPlannedOutline(summary, reading, plan, outline);
}

}  // namespace catmake
