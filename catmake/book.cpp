// catmake/book.cpp: an mdBook summary, and a folder tree, as a plan of menus.
#include "catmake/book.h"

#include <cmark-gfm.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

#include "authoring/text.h"
#include "catalogue/menu_list.h"
#include "catmake/chapters.h"
#include "catmake/front_matter.h"
#include "catmake/markdown.h"
#include "catmake/menu_plan.h"
#include "catmake/output.h"
#include "catmake/render.h"

namespace catmake {

namespace {
constexpr std::string_view SummaryName = "SUMMARY.md";
constexpr int ThirdLevelTop = catalogue::ThirdLevelTopItem;

int LineOf(cmark_node* node) { return cmark_node_get_start_line(node); }
int ColumnOf(cmark_node* node) { return std::max(1, cmark_node_get_start_column(node)); }
cmark_node_type TypeOf(cmark_node* node) { return cmark_node_get_type(node); }

// One entry of the summary.
struct Chapter {
    cmark_node* name = nullptr;  // what holds its text: the link's paragraph, or a made heading
    std::string target;          // the page, relative to the summary's folder; empty: a draft
    int line = 0;
    std::vector<Chapter> children;
};

bool IsSpace(cmark_node* inline_) {
    const cmark_node_type type = TypeOf(inline_);
    if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) return true;
    if (type != CMARK_NODE_TEXT) return false;
    const char* text = cmark_node_get_literal(inline_);
    return std::string_view(text != nullptr ? text : "").find_first_not_of(" \t") ==
           std::string_view::npos;
}

// The links of a paragraph, when it holds nothing else.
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

// Whether a list is a summary's: each item one link, and a list of the same kind after it.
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

// A line is one a summary may begin with: an item's mark, a link, a level-1 heading, a rule.
bool MayBeSummaryLine(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (line.empty() || line.starts_with("# ") || line == "#") return true;
    if (line.find_first_not_of("-*_ ") == std::string_view::npos) return true;  // a rule
    const char first = line.front();
    if (first == '[') return true;
    return (first == '-' || first == '*' || first == '+') && line.size() > 1 && line[1] == ' ';
}

// The text a percent-encoded address stands for: "a%20b.md" is "a b.md".
std::string Decoded(std::string_view address) {
    std::string text;
    for (std::size_t at = 0; at < address.size(); ++at) {
        const auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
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

// One summary read: its file, its plan, and what is said.
struct Reader {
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
    address = address.substr(0, address.find('#'));  // a page's place: the page
    chapter.name = name;
    chapter.line = line;
    if (address.find("://") != std::string_view::npos || address.starts_with("mailto:")) {
        Say(reader, line, ColumnOf(name), Severity::Warning,
            "a link out of the book, to " + authoring::QuotedRaw(address) +
                ": catmake reads no address; left out");
        return false;
    }
    chapter.target = Decoded(address);
    return true;
}

void ReadList(Reader& reader, cmark_node* list, std::vector<Chapter>& chapters);

// The first link among a paragraph's inlines, or null.
cmark_node* FirstLink(cmark_node* paragraph) {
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
        named = ChapterOf(reader, link, paragraph, LineOf(paragraph), chapter);
    } else if (paragraph != nullptr) {
        chapter = {paragraph, {}, LineOf(paragraph), {}};
        named = true;
    }
    for (cmark_node* rest = paragraph != nullptr ? cmark_node_next(paragraph) : nullptr;
         rest != nullptr; rest = cmark_node_next(rest)) {
        if (TypeOf(rest) == CMARK_NODE_LIST) ReadList(reader, rest, chapter.children);
    }
    if (!named) {
        if (!chapter.children.empty()) {
            chapters.insert(chapters.end(), chapter.children.begin(), chapter.children.end());
        }
        return;
    }
    if (chapter.target.empty() && chapter.children.empty()) {
        Say(reader, chapter.line, ColumnOf(chapter.name), Severity::Warning,
            link == nullptr ? "an item of the summary with no link and nothing under it: left out"
                            : "a draft chapter, a link with no page: left out");
        return;
    }
    chapters.push_back(std::move(chapter));
}

void ReadList(Reader& reader, cmark_node* list, std::vector<Chapter>& chapters) {
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item)) {
        ReadItem(reader, item, chapters);
    }
}

// Links in a paragraph of their own, mdBook's prefix and suffix chapters: each a top item. A
// paragraph of several links names each by a heading of its own, at the link's line.
void ReadParagraph(Reader& reader, cmark_node* paragraph, std::vector<Chapter>& chapters) {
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
    reader.plan.documents[document] = &reader.summary;
    return {chapter.name, {cmark_node_first_child(document)}};
}

void SayTooDeep(Reader& reader, const Chapter& chapter) {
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
    std::vector<Second>& seconds = reader.plan.tops.back().seconds;
    std::vector<Leaf> none;
    if (chapter.children.empty()) {
        PlanChapters(reader, chapter, second ? ChapterRole::Menus : ChapterRole::Leaves, seconds,
                     none);
        return;
    }
    if (!second) {
        std::vector<Leaf> leaves;
        AddLeaves(reader, chapter, leaves);
        for (Leaf& leaf : leaves) seconds.push_back({std::move(leaf), {}, nullptr});
        return;
    }
    if (!chapter.target.empty()) {
        seconds.push_back({{chapter.name, {}}, {}, nullptr});
        PlanChapters(reader, chapter, ChapterRole::Thirds, seconds, seconds.back().thirds);
    }
    for (const Chapter& menu : chapter.children) {
        seconds.push_back({{menu.name, {}}, {}, nullptr});
        if (menu.children.empty()) {
            PlanChapters(reader, menu, ChapterRole::Thirds, seconds, seconds.back().thirds);
        } else {
            AddLeaves(reader, menu, seconds.back().thirds);
        }
    }
}

// A folder tree.
constexpr std::string_view GeneralName = "General";  // the menu of a folder's own pages
constexpr std::string_view IndexNames[] = {"index.md", "README.md", "index.md.gz",
                                           "README.md.gz"};  // Debian compresses its READMEs
constexpr std::string_view KatalogName = "katalog.txt";

// A file as the system knows it; none for one that does not stat.
FileIdentity IdentityOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Whether a file is a page: Markdown, or plain text (".txt"), compressed or not.
bool IsPageName(std::string_view name) {
    if (IsMarkdownName(name)) return true;
    if (name.ends_with(".gz")) name.remove_suffix(3);
    return name.ends_with(".txt");
}

// A page's name as an item shows it: without its endings.
std::string StemOf(std::string_view name) {
    if (name.ends_with(".gz")) name.remove_suffix(3);
    return std::string(name.substr(0, name.rfind('.')));
}

// One folder: its pages and folders in name order, hidden ones and catmake's own files (in the
// directory written to) passed over.
struct Listing {
    std::string path;  // as named from the command line, with its "/" ("" for ".")
    std::vector<std::string> pages;
    std::vector<std::string> folders;
    std::string index;  // the index file, one of the pages; or empty
};

struct Tree {
    Reading& reading;
    MenuPlan& plan;
    FileIdentity output;  // the directory written to
};

void SayOfFolder(Tree& tree, const std::string& path, Severity severity, std::string text) {
    AddFinding(tree.reading.messages, path.empty() ? "./" : path, 1, severity, std::move(text));
}

// The folder's pages and folders; false when it cannot be listed.
bool ListNames(const Tree& tree, const std::string& path, Listing& listing,
               std::error_code& failure) {
    listing = {path, {}, {}, {}};
    const std::string folder = path.empty() ? "." : path;
    const bool written = tree.output != FileIdentity{} && IdentityOf(folder) == tree.output;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure)) {
        names.push_back(entry->path().filename().string());
    }
    if (failure) return false;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.starts_with('.')) continue;
        if (written &&
            (name == KatalogName || (name.ends_with(".txt") && IsGeneratedName(StemOf(name))))) {
            continue;
        }
        std::error_code ignored;
        const std::filesystem::file_status status = std::filesystem::status(path + name, ignored);
        if (std::filesystem::is_directory(status)) {
            listing.folders.push_back(name);
        } else if (std::filesystem::is_regular_file(status) && IsPageName(name)) {
            listing.pages.push_back(name);
        }
    }
    for (const std::string_view index : IndexNames) {
        if (std::find(listing.pages.begin(), listing.pages.end(), index) != listing.pages.end()) {
            listing.index = index;
            break;
        }
    }
    return true;
}

Listing ListFolder(Tree& tree, const std::string& path) {
    Listing listing;
    std::error_code failure;
    if (!ListNames(tree, path, listing, failure)) {
        SayOfFolder(tree, path, Severity::Error, "the folder cannot be read: " + failure.message());
    }
    return listing;
}

// Whether a page stands in the folder or in a folder under it, so many folders deep at most
// (a link that loops ends there). A folder without one, of pictures or examples, say, is
// passed over as a file of another kind is; one that cannot be listed is said where it is read.
bool HoldsPages(const Tree& tree, const std::string& path, int depth = 8) {
    Listing listing;
    std::error_code failure;
    if (!ListNames(tree, path, listing, failure)) return true;
    if (!listing.pages.empty()) return true;
    return depth > 0 && std::any_of(listing.folders.begin(), listing.folders.end(),
                                    [&](const std::string& name) {
                                        return HoldsPages(tree, path + name + "/", depth - 1);
                                    });
}

// A page read: a leaf's heading and its blocks. Markdown is read now, so that its first
// heading titles it; plain text is read where it is laid out, as an include at its first line.
struct Page {
    Leaf leaf;
    bool titled = false;  // by a title of its own (title-like heading, front matter), not its name
    const SourceFile* file = nullptr;  // Markdown's
    std::vector<cmark_node*> blocks;   // all of Markdown's
};

// The page's item text and text: its first heading; else its front matter's title; else its
// name.
bool ReadPage(Tree& tree, const std::string& folder, const std::string& name, Page& page) {
    const SourceFile& place = KeepFile(tree.plan, SourceFile{folder + name, {}, {0}, 0});
    if (!IsMarkdownName(name)) {
        cmark_node* document = ParseMarkdown("{{#include " + name + "}}\n");
        tree.plan.documents[document] = &place;
        page.leaf = {MadeHeading(tree.plan, place, 1, StemOf(name)),
                     {cmark_node_first_child(document)}};
        return true;
    }
    SourceFile read;
    FrontMatter front;
    if (!ReadIncluded(tree.reading, place, 1, name, 0, read, &front)) return false;
    page.file = &KeepFile(tree.plan, std::move(read));
    if (!IsCheapToParse(tree.reading, *page.file)) return false;
    page.blocks = TopBlocks(AddDocument(tree.plan, *page.file));
    const auto heading = std::find_if(page.blocks.begin(), page.blocks.end(),
                                      [](cmark_node* block) { return HeadingLevel(block) > 0; });
    // A title: the first block a heading, and no other heading of its level or above. It
    // leaves the text, which the item heads already; a first heading of several, as a NEWS
    // file's first release, stays in it.
    const bool title =
        heading == page.blocks.begin() && heading != page.blocks.end() &&
        std::none_of(heading + 1, page.blocks.end(), [&](cmark_node* block) {
            return HeadingLevel(block) > 0 && HeadingLevel(block) <= HeadingLevel(*heading);
        });
    page.titled = title || (heading == page.blocks.end() && !front.title.empty());
    if (heading != page.blocks.end()) {
        page.leaf.heading = *heading;
    } else {
        page.leaf.heading = MadeHeading(tree.plan, *page.file, std::max(front.titleLine, 1),
                                        front.title.empty() ? StemOf(name) : front.title);
    }
    page.leaf.blocks = page.blocks;
    if (title) page.leaf.blocks.erase(page.leaf.blocks.begin());
    return true;
}

// Whether an index page holds text of its own, beyond its title and its links.
bool HoldsText(const Page& index) {
    for (cmark_node* block : index.blocks) {
        if (block == index.leaf.heading || TypeOf(block) == CMARK_NODE_THEMATIC_BREAK) continue;
        if (TypeOf(block) == CMARK_NODE_LIST && IsListOfLinks(block)) continue;
        if (TypeOf(block) == CMARK_NODE_PARAGRAPH && !LinksOnly(block).empty()) continue;
        return true;
    }
    return false;
}

// The names of a folder an index page links to, in its order: "a.md", "guide" for "guide/",
// "guide/README.md" or "./guide/index.md"; links elsewhere are passed over.
std::vector<std::string> LinkedNames(const Page& index) {
    std::vector<std::string> names;
    for (cmark_node* block : index.blocks) {
        cmark_iter* walk = cmark_iter_new(block);
        for (cmark_event_type event; (event = cmark_iter_next(walk)) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(walk);
            if (event != CMARK_EVENT_ENTER || TypeOf(node) != CMARK_NODE_LINK) continue;
            const char* url = cmark_node_get_url(node);
            std::string name =
                Decoded(std::string_view(url != nullptr ? url : "")
                            .substr(0, std::string_view(url != nullptr ? url : "").find('#')));
            while (name.starts_with("./")) name.erase(0, 2);
            for (const std::string_view inner : IndexNames) {
                const std::string tail = "/" + std::string(inner);
                if (name.ends_with(tail)) name.resize(name.size() - tail.size());
            }
            while (name.ends_with('/')) name.pop_back();
            if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
        }
        cmark_iter_free(walk);
    }
    return names;
}

// The names in the index's order, the ones it does not name after them in name order.
void OrderBy(std::vector<std::string>& names, const std::vector<std::string>& linked) {
    std::map<std::string, std::size_t> rank;
    for (std::size_t k = 0; k < linked.size(); ++k) rank.emplace(linked[k], k);
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const auto ra = rank.find(a), rb = rank.find(b);
        const std::size_t na = ra != rank.end() ? ra->second : linked.size();
        const std::size_t nb = rb != rank.end() ? rb->second : linked.size();
        return na < nb;
    });
}

// A folder made ready: its index read and its items ordered; its title the index's heading,
// or its name.
struct Folder {
    Listing listing;
    Page index;
    bool indexIsPage = false;
    cmark_node* heading = nullptr;
};

Folder ReadFolder(Tree& tree, const std::string& path, const std::string& name) {
    Folder folder{ListFolder(tree, path), {}, false, nullptr};
    Listing& listing = folder.listing;
    bool titled = false;
    if (!listing.index.empty() && ReadPage(tree, path, listing.index, folder.index)) {
        const std::vector<std::string> linked = LinkedNames(folder.index);
        OrderBy(listing.pages, linked);
        OrderBy(listing.folders, linked);
        folder.indexIsPage = HoldsText(folder.index);
        titled = folder.index.titled;
    }
    listing.pages.erase(std::remove(listing.pages.begin(), listing.pages.end(), listing.index),
                        listing.pages.end());
    if (titled) {
        folder.heading = folder.index.leaf.heading;
    } else {
        const SourceFile& place = KeepFile(tree.plan, SourceFile{path, {}, {0}, 0});
        folder.heading = MadeHeading(tree.plan, place, 1, name);
    }
    return folder;
}

bool IsEmpty(const Folder& folder) {
    return folder.listing.pages.empty() && folder.listing.folders.empty() && !folder.indexIsPage;
}

// A folder's pages as leaves: its index first, where it holds text of its own.
std::vector<Leaf> LeavesOf(Tree& tree, const Folder& folder) {
    std::vector<Leaf> leaves;
    if (folder.indexIsPage) leaves.push_back(folder.index.leaf);
    for (const std::string& name : folder.listing.pages) {
        Page page;
        if (ReadPage(tree, folder.listing.path, name, page)) leaves.push_back(page.leaf);
    }
    return leaves;
}

// The folders of a folder that hold pages, read.
std::vector<Folder> FoldersOf(Tree& tree, const Folder& folder) {
    std::vector<Folder> folders;
    for (const std::string& name : folder.listing.folders) {
        const std::string path = folder.listing.path + name + "/";
        if (!HoldsPages(tree, path)) continue;
        Folder inner = ReadFolder(tree, path, name);
        if (!IsEmpty(inner)) folders.push_back(std::move(inner));
    }
    return folders;
}

// Folders in a folder whose items are leaves: an error at each. True when there is one, so
// that the caller keeps its menu from being said to be empty as well.
bool SayTooDeep(Tree& tree, const Folder& folder) {
    bool said = false;
    for (const std::string& name : folder.listing.folders) {
        if (!HoldsPages(tree, folder.listing.path + name + "/")) continue;
        said = true;
        SayOfFolder(tree, folder.listing.path + name + "/", Severity::Error,
                    "a folder this deep: catbrowse has a third menu level under the second top "
                    "item only, so a folder of the tree holds folders, and a folder in the "
                    "second top item's folder holds folders, but no other; move its pages up a "
                    "folder");
    }
    return said;
}

void PlanFolderTop(Tree& tree, const Folder& folder, bool second) {
    tree.plan.tops.push_back({folder.heading, {}});
    std::vector<Second>& seconds = tree.plan.tops.back().seconds;
    if (!second) {
        const bool deep = SayTooDeep(tree, folder);
        for (Leaf& leaf : LeavesOf(tree, folder)) seconds.push_back({std::move(leaf), {}, nullptr});
        if (deep && seconds.empty()) seconds.push_back({{folder.heading, {}}, {}, nullptr});
        return;
    }
    std::vector<Leaf> own = LeavesOf(tree, folder);
    if (!own.empty()) {
        const SourceFile& place = KeepFile(tree.plan, SourceFile{folder.listing.path, {}, {0}, 0});
        seconds.push_back(
            {{MadeHeading(tree.plan, place, 1, GeneralName), {}}, std::move(own), nullptr});
    }
    for (const Folder& menu : FoldersOf(tree, folder)) {
        const bool deep = SayTooDeep(tree, menu);
        seconds.push_back({{menu.heading, {}}, LeavesOf(tree, menu), nullptr});
        if (deep && seconds.back().thirds.empty())
            seconds.back().thirds.push_back({menu.heading, {}});
    }
}
}  // namespace

bool IsSummary(const SourceFile& source) {
    const std::string_view path = source.path;
    const std::size_t slash = path.rfind('/');
    if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) == SummaryName) return true;
    // The lines first, so that an ordinary source is seldom parsed twice.
    const int lines = static_cast<int>(source.lineStarts.size());
    for (int k = 1; k <= lines; ++k) {
        if (!MayBeSummaryLine(source.Line(k))) return false;
    }
    if (FindCostlyText(source.text, TableCellCapacity, MarkCapacity).line != 0) return false;
    cmark_node* document = ParseMarkdown(source.text);
    bool links = false;
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block)) {
        switch (TypeOf(block)) {
            case CMARK_NODE_HEADING:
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
    return links;
}

void BuildSummaryOutline(const SourceFile& given, Outline& outline, Messages& messages) {
    const FrontMatter front = FindFrontMatter(given);
    SourceFile stripped;
    if (front.lines > 0) {
        stripped = given;
        BlankFrontMatter(stripped, front);
    }
    const SourceFile& summary = front.lines > 0 ? stripped : given;
    Reading reading = StartReading(summary, messages);
    if (!IsCheapToParse(reading, summary)) return;
    MenuPlan plan;
    Reader reader{summary, reading, plan};
    const std::vector<Chapter> chapters = ReadSummary(reader, AddDocument(plan, summary));
    if (chapters.empty()) {
        AddFinding(messages, summary.path, 1, 1, Severity::Error,
                   "the summary links to no page: a catalogue needs at least one top item");
        ReleaseDocuments();
        return;
    }
    for (std::size_t t = 0; t < chapters.size(); ++t) {
        PlanTop(reader, chapters[t], t + 1 == static_cast<std::size_t>(ThirdLevelTop));
    }
    BuildPlannedOutline(summary, reading, plan, outline);
}

void BuildTreeOutline(const std::string& folder, const std::string& output, Outline& outline,
                      Messages& messages) {
    std::string path = folder == "." || folder == "./" ? "" : folder;
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    if (!path.empty() && path != "/") path += '/';
    const SourceFile root{path.empty() ? "./" : path, {}, {0}, 0};
    Reading reading = StartReading(root, messages);
    MenuPlan plan;
    Tree tree{reading, plan, IdentityOf(output)};
    const Folder top = ReadFolder(tree, path, {});
    // The tree's own pages come first, as a README or an introduction is read first.
    const std::vector<Leaf> own = LeavesOf(tree, top);
    if (!own.empty()) {
        const SourceFile& place = KeepFile(plan, SourceFile{root});
        plan.tops.push_back({MadeHeading(plan, place, 1, GeneralName), {}});
        for (const Leaf& leaf : own) plan.tops.back().seconds.push_back({leaf, {}, nullptr});
    }
    for (const Folder& inner : FoldersOf(tree, top)) {
        PlanFolderTop(tree, inner, plan.tops.size() + 1 == static_cast<std::size_t>(ThirdLevelTop));
    }
    if (plan.tops.empty()) {
        AddFinding(messages, root.path, 1, Severity::Error,
                   "the folder holds no page and no folder of pages that catmake reads: a "
                   "catalogue needs at least one top item");
        ReleaseDocuments();
        return;
    }
    BuildPlannedOutline(root, reading, plan, outline);
}

}  // namespace catmake
