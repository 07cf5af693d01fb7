// catmake/outline.cpp: headings into menus, sections into lines.
#include "catmake/outline.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <optional>
#include <set>

#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "catcheck/context.h"
#include "catcheck/report.h"
#include "catmake/cp437.h"
#include "catmake/markdown.h"

namespace catmake {

namespace {
constexpr int ThirdLevelTop = catalogue::ThirdLevelTopItem;
constexpr int IncludeDepth = 8;  // includes inside included Markdown, this deep at most

// Documents live in cmark's arena: a node is never freed on its own, and BuildOutline hands the
// whole arena back when it is done.
using Document = cmark_node*;

// value in hexadecimal digits, at least `least` of them: "2014", "E9".
std::string Hexadecimal(std::uint32_t value, std::size_t least) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string digits;
    for (; value != 0 || digits.size() < least; value >>= 4) {
        digits.insert(digits.begin(), Digits[value & 0xF]);
    }
    return digits;
}

// The character as UTF-8, to name it in a message.
std::string EncodeUtf8(char32_t c) {
    std::string bytes;
    const auto value = static_cast<std::uint32_t>(c);
    if (value < 0x80) return std::string(1, static_cast<char>(value));
    if (value < 0x800) {
        bytes += static_cast<char>(0xC0 | (value >> 6));
    } else if (value < 0x10000) {
        bytes += static_cast<char>(0xE0 | (value >> 12));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (value >> 18));
        bytes += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    }
    bytes += static_cast<char>(0x80 | (value & 0x3F));
    return bytes;
}

int LineOf(cmark_node* node) { return cmark_node_get_start_line(node); }
int ColumnOf(cmark_node* node) { return std::max(1, cmark_node_get_start_column(node)); }

int HeadingLevel(cmark_node* node) {
    return cmark_node_get_type(node) == CMARK_NODE_HEADING ? cmark_node_get_heading_level(node) : 0;
}

// The headings that make the menus, with the blocks under each.
struct Leaf {
    cmark_node* heading = nullptr;
    std::vector<cmark_node*> blocks;
};
struct Second {
    Leaf leaf;                 // under a top item other than the second, the item is a leaf
    std::vector<Leaf> thirds;  // under the second top item, its items
};
struct Top {
    cmark_node* heading = nullptr;
    std::vector<Second> seconds;
};

// One run: the source, what is said, and the files read so far.
struct Build {
    const SourceFile& source;
    Messages& messages;
    std::set<std::string> scanned;  // files whose characters were looked at
    std::vector<Top> tops;
    bool saidUnshown = false;  // text that no screen shows, said once a place
    bool saidMenuText = false;
};

void Say(Build& build, cmark_node* node, Severity severity, std::string text) {
    AddFinding(build.messages, build.source.path, LineOf(node), ColumnOf(node), severity,
               std::move(text));
}

// A block that is no heading of the menus: it belongs to the leaf above it, if there is one.
void PlaceText(Build& build, cmark_node* block) {
    if (build.tops.empty() || build.tops.back().seconds.empty()) {
        if (!build.saidUnshown) {
            Say(build, block, Severity::Warning,
                build.tops.empty()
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
    } else if (!build.saidMenuText) {
        Say(build, block, Severity::Error,
            "text under a level-2 heading of the second top item: there every level-2 heading is "
            "a menu and has no text of its own; put the text under a level-3 heading");
        build.saidMenuText = true;
    }
}

void PlaceHeading(Build& build, cmark_node* heading, int level) {
    build.saidUnshown = false;
    if (level == 1) {
        build.tops.push_back({heading, {}});
    } else if (level == 2 && build.tops.empty()) {
        Say(build, heading, Severity::Error,
            "a level-2 heading before the first level-1 heading: it belongs to no menu; begin "
            "with a level-1 heading");
    } else if (level == 2) {
        build.saidMenuText = false;
        build.tops.back().seconds.push_back({{heading, {}}, {}});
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
    }
}

void Shape(Build& build, cmark_node* document) {
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block)) {
        const int level = HeadingLevel(block);
        if (level >= 1 && level <= 3) {
            PlaceHeading(build, block, level);
        } else {
            PlaceText(build, block);
        }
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
        if (t + 1 != static_cast<std::size_t>(ThirdLevelTop)) continue;
        for (const Second& second : top.seconds) {
            if (!second.thirds.empty()) continue;
            Say(build, second.leaf.heading, Severity::Error,
                "under the second top item every level-2 heading is a menu, and this one has no "
                "level-3 heading under it: its menu would be empty");
        }
    }
}

// The characters of a file that code page 437 lacks, once each, with what is written.
void ReportReplacements(Build& build, const SourceFile& file) {
    if (!build.scanned.insert(file.path).second) return;
    for (const Replacement& replacement : FindReplacements(file.text)) {
        std::string text;
        if (replacement.malformed) {
            const auto byte = static_cast<std::uint32_t>(replacement.character) & 0xFF;
            text = "byte " + Hexadecimal(byte, 2) +
                   "h is no UTF-8 (is the file in another encoding, such as Latin-1?): ";
        } else {
            text = "the character " + EncodeUtf8(replacement.character) + " (" + "U+" +
                   Hexadecimal(static_cast<std::uint32_t>(replacement.character), 4) +
                   ") is not in code page 437: ";
        }
        if (replacement.written.empty()) {
            text += "left out";
        } else {
            const std::string glyphs = catcheck::Quoted(replacement.written);  // in quotes
            text += "written as " + glyphs.substr(1, glyphs.size() - 2) + " instead";
        }
        if (replacement.count > 1) {
            text += ", here and " + catcheck::Counted(replacement.count - 1, "more time");
        }
        AddFinding(build.messages, file.path, replacement.line, replacement.column,
                   Severity::Warning, std::move(text));
    }
}

// Whether any source line of the block is an include line.
bool HoldsIncludeLine(cmark_node* block, const SourceFile& file) {
    for (int k = LineOf(block); k <= cmark_node_get_end_line(block); ++k) {
        if (IncludePath(file.Line(k))) return true;
    }
    return false;
}

void RenderBlocks(Build& build, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                  Lines& lines, int depth);

void SayGuards(Build& build, const std::string& file, const RenderNotes& notes) {
    if (notes.guarded == 0) return;
    AddFinding(build.messages, file, notes.firstGuardLine, 1, Severity::Note,
               catcheck::Counted(notes.guarded, "line") +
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

void RenderInclude(Build& build, const SourceFile& from, int line, const std::string& path,
                   Lines& lines, int depth) {
    SourceFile included;
    std::string failure;
    const std::string full = JoinPath(FolderOf(from.path), path);
    if (depth >= IncludeDepth) failure = "is included too deep (is it including itself?)";
    if (!failure.empty() || !ReadSource(full, included, failure)) {
        AddFinding(build.messages, from.path, line, 1, Severity::Error,
                   "the included file " + catcheck::QuotedRaw(full) + " " + failure);
        return;
    }
    ReportReplacements(build, included);
    RenderNotes notes;
    if (!IsMarkdownName(full)) {
        RenderPlainText(included.text, lines, notes, 1);
        SayGuards(build, included.path, notes);
        return;
    }
    const Document document = ParseMarkdown(included.text);
    RenderBlocks(build, included, TopBlocks(document), lines, depth + 1);
}

void RenderBlocks(Build& build, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                  Lines& lines, int depth) {
    RenderNotes notes;
    for (cmark_node* block : blocks) {
        if (IsIncludeLine(block)) {
            int line = LineOf(block);
            for (const std::string& path : IncludeLinePaths(block)) {
                RenderInclude(build, file, line++, path, lines, depth);
            }
            continue;
        }
        const bool paragraph = cmark_node_get_type(block) == CMARK_NODE_PARAGRAPH;
        const bool code = cmark_node_get_type(block) == CMARK_NODE_CODE_BLOCK ||
                          cmark_node_get_type(block) == CMARK_NODE_HTML_BLOCK;
        if (!paragraph && !code && HoldsIncludeLine(block, file)) {
            AddFinding(build.messages, file.path, LineOf(block), ColumnOf(block), Severity::Warning,
                       "an include line inside a list, a quote or a table is shown as "
                       "text: give it a line of its own in the leaf's text");
        }
        RenderBlock(block, lines, notes);
    }
    SayGuards(build, file.path, notes);
}

// A section the viewer cannot take whole, in parts of at most 520 lines, each ending at a blank
// line where one stands in its last fifth.
std::vector<Lines> SplitSection(Lines lines) {
    constexpr auto Capacity = static_cast<std::size_t>(catalogue::TopicLineCapacity);
    std::vector<Lines> parts;
    std::size_t from = 0;
    while (lines.size() - from > Capacity) {
        std::size_t cut = from + Capacity;
        for (std::size_t at = cut; at > from + Capacity * 4 / 5; --at) {
            if (lines[at].empty()) {
                cut = at;
                break;
            }
        }
        parts.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(from),
                           lines.begin() + static_cast<std::ptrdiff_t>(cut));
        from = cut;
        while (from < lines.size() && lines[from].empty()) ++from;
    }
    parts.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    return parts;
}

// A heading's text as a menu shows it, within room characters.
std::string ItemText(Build& build, cmark_node* heading, std::size_t room) {
    std::string text = ToCp437(InlineText(heading));
    if (text.find('#') != std::string::npos) {
        Say(build, heading, Severity::Error,
            "the heading holds \"#\", which ends an item's text in the catalogue: write it "
            "otherwise");
    }
    if (catcheck::IsBlank(text)) {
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
                std::to_string(room) + ": shortened to " + catcheck::Quoted(shortened));
        text = std::move(shortened);
    }
    return text;
}

// A leaf's entries: one, or the parts of a section too long for the viewer.
void AddLeaf(Build& build, const Leaf& leaf, std::vector<Entry>& items) {
    Lines lines;
    RenderBlocks(build, build.source, leaf.blocks, lines, 0);
    if (lines.empty()) lines.emplace_back();  // an empty window, as the source has it
    std::vector<Lines> parts = SplitSection(std::move(lines));
    constexpr auto Width = static_cast<std::size_t>(catalogue::MenuLineWidth);
    if (parts.size() == 1) {
        items.push_back({ItemText(build, leaf.heading, Width), std::move(parts.front()), {}});
        return;
    }
    const std::string count = std::to_string(parts.size());
    const std::string title = ItemText(build, leaf.heading, Width - 4 - 2 * count.size());
    Say(build, leaf.heading, Severity::Note,
        "the section is longer than the viewer's " + std::to_string(catalogue::TopicLineCapacity) +
            " lines: it is split into " + count + " items, " +
            catcheck::Quoted(title + " (1/" + count + ")") + " and on");
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::string text = title;
        text += " (" + std::to_string(k + 1) + "/" + count + ")";
        items.push_back({std::move(text), std::move(parts[k]), {}});
    }
}

// A menu that takes more than 99 items: said at the heading whose items overflow it.
void CheckCapacity(Build& build, const std::vector<Entry>& items, std::size_t before,
                   cmark_node* heading, bool& said) {
    constexpr auto Capacity = static_cast<std::size_t>(catalogue::MenuItemCapacity);
    if (said || before >= items.size() || items.size() <= Capacity) return;
    said = true;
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
}  // namespace

void BuildOutline(const SourceFile& source, Outline& outline, Messages& messages) {
    Build build{source, messages, {}, {}, false, false};
    ReportReplacements(build, source);
    const Document document = ParseMarkdown(source.text);
    Shape(build, document);
    CheckShape(build);
    bool said = false;
    for (std::size_t t = 0; t < build.tops.size(); ++t) {
        outline.top.push_back(
            MakeTop(build, build.tops[t], t + 1 == static_cast<std::size_t>(ThirdLevelTop)));
        CheckCapacity(build, outline.top, t, build.tops[t].heading, said);
    }
    ReleaseDocuments();  // every document parsed for this outline, at once
}

}  // namespace catmake
