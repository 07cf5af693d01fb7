// catmake/outline.cpp: headings into menus, a leaf's section into items.
#include "catmake/outline.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <climits>
#include <map>

#include "authoring/text.h"
#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "catmake/chapters.h"
#include "catmake/cp437.h"
#include "catmake/includes.h"
#include "catmake/line_range.h"
#include "catmake/links.h"
#include "catmake/markdown.h"
#include "catmake/pieces.h"
#include "catmake/split.h"

namespace catmake {

namespace {
constexpr int ThirdLevelTop = catalogue::ThirdLevelTopItem;

int LineOf(cmark_node* node) { return StartLine(node); }
int ColumnOf(cmark_node* node) { return std::max(1, cmark_node_get_start_column(node)); }

// Where the text that comes next stands: under which kind of heading.
enum class Place { Nothing, TopMenu, SecondMenu, Leaf };

// One run: the source, what is said, and the files read so far.
struct Build {
    const SourceFile& source;
    Messages& messages;
    Reading& reading;  // the source, and the files it includes
    MenuPlan& plan;
    std::vector<Top>& tops;    // the plan's
    bool saidUnshown = false;  // text that no screen shows, said once a place
    Place place = Place::Nothing;
    bool afterChapters = false;  // under the menu heading, a chapters line came
    // The source's pieces, when it is parsed a piece at a time: the plan keeps its own copy
    // of each heading and text it says something of later, as the piece is let go (a leaf's
    // heading and blocks are used no more once the leaf is laid out, with its piece).
    const PieceReader* pieces = nullptr;
};

// The node as the plan may keep it: in a source parsed a piece at a time, its lines parsed
// again to last (only its first line, for text whose place alone is said).
cmark_node* Kept(Build& build, cmark_node* node, bool whole) {
    if (build.pieces == nullptr) return node;
    const int first = StartLine(node);
    cmark_node* document = LastingText(*build.pieces, first, whole ? EndLine(node) : first);
    build.plan.documents[document] = &build.source;
    cmark_node* kept = cmark_node_first_child(document);
    if (kept != nullptr && (!whole || cmark_node_get_type(kept) == cmark_node_get_type(node))) {
        return kept;
    }
    // Lines that parse otherwise alone (a first line that is a definition): a heading of the
    // same text at the same line stands in.
    return MadeHeading(build.plan, build.source, first, whole ? InlineText(node) : "");
}

// Said at the node's line of its own file.
void Say(Build& build, cmark_node* node, Severity severity, std::string text) {
    AddFinding(build.messages, FileOf(build.plan, node).path, LineOf(node), ColumnOf(node),
               severity, std::move(text));
}

// A block that is no heading of the menus: it belongs to the leaf above it, if there is one.
void PlaceText(Build& build, cmark_node* block) {
    if (build.tops.empty() || build.tops.back().seconds.empty() || build.afterChapters) {
        if (!build.saidUnshown) {
            Say(build, block, Severity::Warning,
                build.afterChapters ? "text after a chapters line: no screen shows it; put it "
                                      "under a heading of its own"
                : build.tops.empty()
                    ? "text before the first heading: no screen shows it"
                    : "text between a level-1 heading and its first level-2 heading: no screen "
                      "shows it; put it under a level-2 heading");
        }
        build.saidUnshown = true;
        return;
    }
    Second& second = build.tops.back().seconds.back();
    if (build.tops.size() != static_cast<std::size_t>(ThirdLevelTop)) {
        second.leaf.blocks.push_back(block);
    } else if (!second.thirds.empty()) {
        second.thirds.back().blocks.push_back(block);
    } else if (second.ownText == nullptr) {
        second.ownText =
            Kept(build, block, false);  // said by CheckShape, which knows the whole top item
    }
}

void PlaceHeading(Build& build, cmark_node* given, int level) {
    cmark_node* heading = given;
    // A menu's heading is said of once its menu is whole; a leaf's while its piece is read.
    const bool menu =
        level == 1 || (level == 2 && build.tops.size() == static_cast<std::size_t>(ThirdLevelTop));
    if (menu) heading = Kept(build, given, true);
    build.saidUnshown = false;
    build.afterChapters = false;
    build.place = Place::Nothing;  // after a heading that makes no item
    if (level == 1) {
        build.tops.push_back({heading, {}});
        build.place = Place::TopMenu;
    } else if (level == 2 && build.tops.empty()) {
        Say(build, heading, Severity::Error,
            "a level-2 heading before the first level-1 heading: it belongs to no menu; begin "
            "with a level-1 heading");
    } else if (level == 2) {
        build.tops.back().seconds.push_back({{heading, {}}, {}, nullptr});
        build.place = build.tops.size() == static_cast<std::size_t>(ThirdLevelTop)
                          ? Place::SecondMenu
                          : Place::Leaf;
    } else if (build.tops.size() != static_cast<std::size_t>(ThirdLevelTop)) {
        Say(build, heading, Severity::Error,
            "a level-3 heading here: only the second top item has a third menu level; make it a "
            "level-2 heading, or a level-4 heading for a heading of the text");
    } else if (build.tops.back().seconds.empty()) {
        Say(build, heading, Severity::Error,
            "a level-3 heading before the first level-2 heading of the second top item: it "
            "belongs to no menu");
    } else {
        build.tops.back().seconds.back().thirds.push_back({heading, {}});
        build.place = Place::Leaf;
    }
}

// A chapters line: the chapters of its file are items of the menu whose heading is above it.
void PlaceChapters(Build& build, int line, const std::string& path) {
    build.saidUnshown = false;
    if (build.place == Place::TopMenu || build.place == Place::SecondMenu) {
        Top& top = build.tops.back();
        const ChapterRole role = build.place == Place::SecondMenu ? ChapterRole::Thirds
                                 : build.tops.size() == static_cast<std::size_t>(ThirdLevelTop)
                                     ? ChapterRole::Menus
                                     : ChapterRole::Leaves;
        std::vector<Leaf> none;
        AddChapters(build.reading, build.plan, build.source, line, path, role, nullptr, top.seconds,
                    role == ChapterRole::Thirds ? top.seconds.back().thirds : none);
        build.afterChapters = true;
        return;
    }
    AddFinding(build.messages, build.source.path, line, 1, Severity::Error,
               build.place == Place::Leaf
                   ? "a chapters line in a leaf's text: chapters are items of a menu, so the line "
                     "goes under a level-1 heading, or a level-2 heading of the second top item; "
                     "to show the file here, include it with {{#include}}"
                   : "a chapters line under no menu heading: its chapters belong to no menu");
}

// A paragraph of chapters lines, one after the other, is so many of them; a chapters line
// among lines of text would be read as text.
void PlaceParagraph(Build& build, cmark_node* block) {
    const int first = LineOf(block);
    const int last = EndLine(block);
    std::vector<std::string> paths;
    for (int k = first; k <= last; ++k) {
        if (std::optional<std::string> path = ChaptersPath(build.source.Line(k))) {
            paths.push_back(std::move(*path));
        }
    }
    if (paths.empty()) {
        PlaceText(build, block);
    } else if (paths.size() == static_cast<std::size_t>(last) - first + 1) {
        for (int k = first; k <= last; ++k) {
            PlaceChapters(build, k, paths[static_cast<std::size_t>(k - first)]);
        }
    } else {
        for (int k = first; k <= last; ++k) {
            if (!ChaptersPath(build.source.Line(k))) continue;
            AddFinding(build.messages, build.source.path, k, 1, Severity::Error,
                       "a chapters line with text right above or below it: give it a line of "
                       "its own, with a blank line or a heading on either side");
        }
    }
}

void Shape(Build& build, cmark_node* document, const Piece* piece = nullptr) {
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block)) {
        if (piece != nullptr && !IsOwnBlock(*piece, block)) continue;
        const int level = HeadingLevel(block);
        if (level >= 1 && level <= 3) {
            PlaceHeading(build, block, level);
        } else if (cmark_node_get_type(block) == CMARK_NODE_PARAGRAPH) {
            PlaceParagraph(build, block);
        } else {
            PlaceText(build, block);
        }
    }
}

// A source whose first heading of the menus is a level 2: the title of its front matter is
// the top item above it.
void PlaceTitle(Build& build, cmark_node* document, const FrontMatter& front) {
    if (front.title.empty()) return;
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block)) {
        const int level = HeadingLevel(block);
        if (level == 1 || level == 3) return;
        if (level != 2) continue;
        PlaceHeading(build, MadeHeading(build.plan, build.source, front.titleLine, front.title), 1);
        return;
    }
}

// Menus that would be empty: catbrowse would show them as blank windows.
void CheckShape(Build& build) {
    if (build.tops.empty()) {
        AddFinding(build.messages, build.source.path, 1, 1, Severity::Error,
                   "no level-1 heading: a catalogue needs at least one top item");
    }
    for (std::size_t t = 0; t < build.tops.size(); ++t) {
        const Top& top = build.tops[t];
        if (top.seconds.empty()) {
            Say(build, top.heading, Severity::Error,
                "this level-1 heading has no level-2 heading under it: its menu would be empty");
        }
        if (t + 1 != static_cast<std::size_t>(ThirdLevelTop) || top.seconds.empty()) continue;
        // A document written as every other top item is, leaves with their text: one error
        // for the whole top item, with the two ways out, rather than one a heading.
        const bool noThirds =
            std::all_of(top.seconds.begin(), top.seconds.end(),
                        [](const Second& second) { return second.thirds.empty(); });
        if (noThirds) {
            Say(build, top.heading, Severity::Error,
                "catbrowse has a third menu level under the second top item, and only there: "
                "each of its level-2 headings is a menu of the level-3 headings under it, and "
                "this top item has none. Make its level-2 headings level 3 under one or more "
                "new level-2 headings, or move a top item of that shape (or a short one of a "
                "single menu) into second place");
            continue;
        }
        for (const Second& second : top.seconds) {
            if (second.ownText != nullptr) {
                Say(build, second.ownText, Severity::Error,
                    "text under a level-2 heading of the second top item: there every level-2 "
                    "heading is a menu and has no text of its own; put the text under a "
                    "level-3 heading");
            }
            if (!second.thirds.empty()) continue;
            Say(build, second.leaf.heading, Severity::Error,
                "under the second top item every level-2 heading is a menu, and this one has no "
                "level-3 heading under it: its menu would be empty; give it level-3 headings");
        }
    }
}

// A heading's text as a menu shows it, within room characters.
std::string ItemText(Build& build, cmark_node* heading, std::size_t room) {
    std::string text = ToCp437(InlineText(heading));
    if (text.find('#') != std::string::npos) {
        Say(build, heading, Severity::Error,
            "the heading holds \"#\", which ends an item's text in the catalogue: write it "
            "otherwise");
    }
    if (authoring::IsBlank(text)) {
        Say(build, heading, Severity::Error, "the heading has no text: its item would be blank");
    }
    if (text.starts_with('=')) {
        text.insert(0, " ");
        Say(build, heading, Severity::Note,
            "the heading begins with \"=\": its item is given a leading space, since a line "
            "that begins with \"=\" ends a list");
    }
    if (text.size() > room) {
        const std::size_t space = text.rfind(' ', room);
        std::string shortened =
            text.substr(0, space != std::string::npos && space > room / 2 ? space : room);
        while (shortened.ends_with(' ')) shortened.pop_back();
        Say(build, heading, Severity::Warning,
            "the heading is " + std::to_string(text.size()) + " characters and an item shows " +
                std::to_string(room) + ": shortened to " + authoring::Quoted(shortened));
        text = std::move(shortened);
    }
    return text;
}

// A leaf's entries: one, or the parts of a section too long for the viewer. Once the catalogue
// is known not to fit, or the menu is full already (CheckCapacity says so at the heading),
// leaves are read no further: an empty entry keeps the count.
void AddLeaf(Build& build, const Leaf& leaf, std::vector<Entry>& items) {
    constexpr auto Capacity = static_cast<std::size_t>(catalogue::MenuItemCapacity);
    constexpr auto SectionLines = static_cast<std::size_t>(catalogue::TopicLineCapacity);
    if (build.reading.full || items.size() >= Capacity) {
        items.emplace_back();
        return;
    }
    Lines lines;
    Breaks breaks;
    build.reading.lineRoom = (Capacity - items.size()) * SectionLines;
    RenderText(build.reading, TextFileOf(build.plan, leaf), leaf.blocks, lines, breaks);
    if (build.reading.full) {
        items.emplace_back();
        return;
    }
    if (lines.empty()) lines.emplace_back();  // an empty window, as the source has it
    std::vector<SectionPart> parts = SplitSection(std::move(lines), breaks);
    constexpr auto Width = static_cast<std::size_t>(catalogue::MenuLineWidth);
    if (parts.size() == 1) {
        items.push_back({ItemText(build, leaf.heading, Width), std::move(parts.front().lines), {}});
        return;
    }
    const std::size_t count = parts.size();
    const std::string title =
        ItemText(build, leaf.heading, Width - 4 - 2 * std::to_string(count).size());
    Say(build, leaf.heading, Severity::Note,
        "the section is longer than the viewer's " + std::to_string(catalogue::TopicLineCapacity) +
            " lines: it is split into " + std::to_string(count) + " items, " +
            authoring::Quoted(PartTitle(title, 1, count, parts.front().heading)) + " and on");
    for (std::size_t k = 0; k < count; ++k) {
        items.push_back(
            {PartTitle(title, k + 1, count, parts[k].heading), std::move(parts[k].lines), {}});
    }
}

// A menu that takes more than 99 items: said at the heading whose items overflow it.
void CheckCapacity(Build& build, const std::vector<Entry>& items, std::size_t before,
                   cmark_node* heading, bool& said) {
    constexpr auto Capacity = static_cast<std::size_t>(catalogue::MenuItemCapacity);
    if (said || build.reading.full || before >= items.size() || items.size() <= Capacity) return;
    said = true;
    build.reading.full = true;  // the run fails: what comes after is read no further
    Say(build, heading, Severity::Error,
        "this heading's items go past the 99 a menu takes (parts of long sections count as "
        "items): split the menu");
}

Entry MakeTop(Build& build, const Top& top, bool thirdLevel) {
    constexpr auto Width = static_cast<std::size_t>(catalogue::MenuLineWidth);
    Entry entry{ItemText(build, top.heading, Width), {}, {}};
    bool said = false;
    for (const Second& second : top.seconds) {
        const std::size_t before = entry.items.size();
        if (!thirdLevel) {
            AddLeaf(build, second.leaf, entry.items);
            CheckCapacity(build, entry.items, before, second.leaf.heading, said);
            continue;
        }
        Entry menu{ItemText(build, second.leaf.heading, Width), {}, {}};
        bool menuSaid = false;
        for (const Leaf& third : second.thirds) {
            const std::size_t thirdBefore = menu.items.size();
            AddLeaf(build, third, menu.items);
            CheckCapacity(build, menu.items, thirdBefore, third.heading, menuSaid);
        }
        entry.items.push_back(std::move(menu));
        CheckCapacity(build, entry.items, before, second.leaf.heading, said);
    }
    return entry;
}

// How far the entries are made of a plan that grows a piece at a time: as MakeTop makes them,
// each leaf as soon as its piece is parsed, a menu once no more items may come to it.
void NoteLeafPlaces(const Build& build, const Leaf& leaf, const std::string& menus);

struct Made {
    std::size_t top = 0;     // the top item being made
    std::size_t second = 0;  // its items made
    std::size_t third = 0;   // the items made of its item being made, under the second top item
    bool begun = false;      // the top item's entry is in the outline
    bool menuBegun = false;  // its item's menu is begun
    bool topSaid = false;    // CheckCapacity's, for the top menu, the top item's, the menu's
    bool said = false;
    bool menuSaid = false;
    Entry menu;
};

// The leaves that a piece completed laid out, and their blocks let go; final once the last
// piece is placed, so that the menus still open are closed.
void MakeEntries(Build& build, Outline& outline, Made& made, bool final) {
    constexpr auto Width = static_cast<std::size_t>(catalogue::MenuLineWidth);
    while (made.top < build.tops.size()) {
        Top& top = build.tops[made.top];
        const bool thirdLevel = made.top + 1 == static_cast<std::size_t>(ThirdLevelTop);
        const bool lastTop = made.top + 1 == build.tops.size();
        if (!made.begun) {
            outline.top.push_back({ItemText(build, top.heading, Width), {}, {}});
            made = {made.top, 0, 0, true, false, made.topSaid, false, false, {}};
        }
        Entry& entry = outline.top.back();
        while (made.second < top.seconds.size()) {
            Second& second = top.seconds[made.second];
            if (!thirdLevel) {
                const std::size_t before = entry.items.size();
                NoteLeafPlaces(build, second.leaf, InlineText(top.heading));
                AddLeaf(build, second.leaf, entry.items);
                CheckCapacity(build, entry.items, before, second.leaf.heading, made.said);
                second.leaf.blocks.clear();
                ++made.second;
                continue;
            }
            if (!made.menuBegun) {
                made.menu = {ItemText(build, second.leaf.heading, Width), {}, {}};
                made.menuBegun = true;
                made.third = 0;
                made.menuSaid = false;
            }
            for (; made.third < second.thirds.size(); ++made.third) {
                Leaf& third = second.thirds[made.third];
                const std::size_t before = made.menu.items.size();
                NoteLeafPlaces(build, third,
                               InlineText(top.heading) + " > " + InlineText(second.leaf.heading));
                AddLeaf(build, third, made.menu.items);
                CheckCapacity(build, made.menu.items, before, third.heading, made.menuSaid);
                third.blocks.clear();
            }
            if (!final && lastTop && made.second + 1 == top.seconds.size()) return;
            const std::size_t before = entry.items.size();
            entry.items.push_back(std::move(made.menu));
            CheckCapacity(build, entry.items, before, second.leaf.heading, made.said);
            made.menuBegun = false;
            ++made.second;
        }
        if (!final && lastTop) return;
        CheckCapacity(build, outline.top, made.top, top.heading, made.topSaid);
        ++made.top;
        made.begun = false;
    }
}

// Whether a finding added since before is of the file: what is said of the shape of the
// source names it before any file its leaves include, as when the source is parsed whole.
bool SaidOf(const Messages& messages, std::size_t before, const std::string& file) {
    for (std::size_t k = before; k < messages.findings.size(); ++k) {
        if (messages.files[static_cast<std::size_t>(messages.findings[k].fileOrder)] == file) {
            return true;
        }
    }
    return false;
}

// The file named in the messages at order at, the files named after it moved up one.
void NameFileAt(Messages& messages, const std::string& file, std::size_t at) {
    const auto named = std::find(messages.files.begin(), messages.files.end(), file);
    const auto from = static_cast<std::size_t>(named - messages.files.begin());
    if (named == messages.files.end() || from <= at) return;
    messages.files.erase(named);
    messages.files.insert(messages.files.begin() + static_cast<std::ptrdiff_t>(at), file);
    for (authoring::Finding& finding : messages.findings) {
        const auto order = static_cast<std::size_t>(finding.fileOrder);
        if (order == from) {
            finding.fileOrder = static_cast<int>(at);
        } else if (order >= at && order < from) {
            ++finding.fileOrder;
        }
    }
}

// A source parsed a piece at a time: each piece placed and its leaves laid out before the next
// is parsed, each leaf's places noted as it is laid out. The checks of the whole shape come
// last, and their messages stand first among those at one place, as they do where the whole
// source is parsed at once. False when a link was laid out before a later leaf gave its file
// a place: the outline is to be made again from the whole source.
bool BuildInPieces(Build& build, Outline& outline, const FrontMatter& front,
                   std::size_t pieceBytes) {
    ForgetDocumentPlaces();
    if (build.source.text.find("{{#include") != std::string::npos) WatchForLaterPlaces();
    const std::size_t filesBefore = build.messages.files.size();
    bool shapeSaid = false;  // of the source
    PieceReader reader = StartPieces(build.source, pieceBytes);
    // The title may be one top item more than the level-1 headings count.
    reader.titled = !front.title.empty();
    build.pieces = &reader;
    Made made;
    bool first = true;
    for (Piece piece; ReadPiece(reader, piece); first = false) {
        build.plan.documents[piece.document] = &build.source;
        const std::size_t before = build.messages.findings.size();
        // The first heading of the menus is in the first piece, or is the heading after it
        // that begins the next.
        if (first) PlaceTitle(build, piece.document, front);
        Shape(build, piece.document, &piece);
        shapeSaid = shapeSaid || SaidOf(build.messages, before, build.source.path);
        MakeEntries(build, outline, made, false);
        build.plan.documents.erase(piece.document);
        ReleasePieces();
    }
    MakeEntries(build, outline, made, true);
    const std::size_t before = build.messages.findings.size();
    CheckShape(build);
    for (std::size_t k = before; k < build.messages.findings.size(); ++k) {
        build.messages.findings[k].sequence = INT_MIN + static_cast<int>(k - before);
    }
    shapeSaid = shapeSaid || SaidOf(build.messages, before, build.source.path);
    if (shapeSaid) NameFileAt(build.messages, build.source.path, filesBefore);
    outline.files.assign(build.reading.scanned.begin(), build.reading.scanned.end());
    const bool stands = !MissedALaterPlace();
    ForgetDocumentPlaces();
    ReleaseDocuments();
    return stands;
}

// The plan's menus and sections, the structure's rules checked.
// The files each leaf shows (links.h): the leaf's own file where it is not the source (a
// chapter, a book's page), and every file its include lines name, each at the leaf's menu path.
void NoteLeafPlaces(const Build& build, const Leaf& leaf, const std::string& menus) {
    const std::string path = menus + " > " + InlineText(leaf.heading);
    const SourceFile& file = TextFileOf(build.plan, leaf);
    if (file.path != build.source.path) NoteDocumentPlace(file.path, path);
    for (cmark_node* block : leaf.blocks) {
        for (std::string include : IncludeLinePaths(block)) {
            SplitLineRange(include);
            NoteDocumentPlace(JoinPath(FolderOf(file.path), include), path);
        }
    }
}

void NotePlaces(const Build& build) {
    ForgetDocumentPlaces();
    for (std::size_t t = 0; t < build.tops.size(); ++t) {
        const Top& top = build.tops[t];
        const std::string menus = InlineText(top.heading);
        for (const Second& second : top.seconds) {
            if (t + 1 != static_cast<std::size_t>(ThirdLevelTop)) {
                NoteLeafPlaces(build, second.leaf, menus);
                continue;
            }
            const std::string menu = menus + " > " + InlineText(second.leaf.heading);
            for (const Leaf& third : second.thirds) NoteLeafPlaces(build, third, menu);
        }
    }
}

cmark_node* DocumentOf(cmark_node* node) {
    while (cmark_node_parent(node) != nullptr) node = cmark_node_parent(node);
    return node;
}

// The documents of the plan by the last top item whose entry uses a node of theirs: once it
// is made, nothing of them is used again.
std::vector<std::vector<cmark_node*>> DocumentsByLastUse(const Build& build) {
    std::map<cmark_node*, std::size_t> last;
    const auto use = [&](cmark_node* node, std::size_t t) {
        if (node != nullptr) last[DocumentOf(node)] = t;
    };
    const auto useLeaf = [&](const Leaf& leaf, std::size_t t) {
        use(leaf.heading, t);
        if (!leaf.blocks.empty()) use(leaf.blocks.front(), t);  // all of one file
    };
    for (std::size_t t = 0; t < build.tops.size(); ++t) {
        use(build.tops[t].heading, t);
        for (const Second& second : build.tops[t].seconds) {
            useLeaf(second.leaf, t);
            use(second.ownText, t);
            for (const Leaf& third : second.thirds) useLeaf(third, t);
        }
    }
    std::vector<std::vector<cmark_node*>> byTop(build.tops.size());
    for (const auto& [document, t] : last) byTop[t].push_back(document);
    return byTop;
}

void Finish(Build& build, Outline& outline) {
    CheckShape(build);
    NotePlaces(build);
    const std::vector<std::vector<cmark_node*>> lastUsed = DocumentsByLastUse(build);
    bool said = false;
    for (std::size_t t = 0; t < build.tops.size(); ++t) {
        outline.top.push_back(
            MakeTop(build, build.tops[t], t + 1 == static_cast<std::size_t>(ThirdLevelTop)));
        CheckCapacity(build, outline.top, t, build.tops[t].heading, said);
        // A tree or a book holds a document for each page: each goes once its leaves are made.
        for (cmark_node* document : lastUsed[t]) {
            build.plan.documents.erase(document);
            ReleaseDocument(document);
        }
    }
    outline.files.assign(build.reading.scanned.begin(), build.reading.scanned.end());
    ForgetDocumentPlaces();
    ReleaseDocuments();  // every document parsed for this outline, at once
}
}  // namespace

Reading StartReading(const SourceFile& source, Messages& messages) {
    Reading reading{messages, {}, 0, 0, {}, {}, 0, 0, SIZE_MAX, false, {}};
    BeginReading(reading, source);
    ReportCharactersOnce(reading, source);
    return reading;
}

void BuildOutline(const SourceFile& given, Outline& outline, Messages& messages,
                  std::size_t pieceBytes) {
    // Front matter is no text of the document: its lines are read as blank ones.
    FrontMatter front;
    SourceFile stripped;
    const SourceFile& source = WithoutFrontMatter(given, stripped, front);
    // A chapters line reads its file as the source's headings are placed, before any leaf
    // is laid out: such a source is parsed whole.
    if (pieceBytes > 0 && source.text.find("{{#chapters") == std::string::npos) {
        const Messages before = messages;
        Reading reading = StartReading(source, messages);
        if (!IsCheapToParse(reading, source)) return;
        MenuPlan plan;
        Build build{source, messages, reading, plan, plan.tops};
        if (BuildInPieces(build, outline, front, pieceBytes)) return;
        messages = before;  // made again whole, every file read again
        outline = {};
    }
    Reading reading = StartReading(source, messages);
    if (!IsCheapToParse(reading, source)) return;
    MenuPlan plan;
    Build build{source, messages, reading, plan, plan.tops};
    cmark_node* document = AddDocument(plan, source);
    PlaceTitle(build, document, front);
    Shape(build, document);
    Finish(build, outline);
}

void BuildPlannedOutline(const SourceFile& source, Reading& reading, MenuPlan& plan,
                         Outline& outline) {
    Build build{source, reading.messages, reading, plan, plan.tops};
    Finish(build, outline);
}

}  // namespace catmake
