// catmake/tree.cpp: a folder tree as a plan of menus.
#include <cmark-gfm.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/menu_list.h"
#include "catmake/book.h"
#include "catmake/front_matter.h"
#include "catmake/link_lists.h"
#include "catmake/markdown.h"
#include "catmake/menu_plan.h"
#include "catmake/output.h"

namespace catmake {

namespace {
constexpr int ThirdLevelTop = catalogue::ThirdLevelTopItem;

cmark_node_type TypeOf(cmark_node* node) { return cmark_node_get_type(node); }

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
            std::string name = DecodedAddress(
                std::string_view(url != nullptr ? url : "")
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
        std::vector<Leaf> leaves = LeavesOf(tree, folder);
        std::transform(leaves.begin(), leaves.end(), std::back_inserter(seconds), [](Leaf& leaf) {
            return Second{std::move(leaf), {}, nullptr};
        });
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
