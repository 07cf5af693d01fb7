// catmake/chapters.cpp: an included document's headings shifted into a menu.
#include "catmake/chapters.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <iterator>

#include "authoring/text.h"

namespace catmake {

namespace {
constexpr std::string_view ChaptersStart = "{{#chapters ";
constexpr std::string_view ChaptersEnd = "}}";
constexpr int TextHeadingLevel = 4;  // the highest a heading of a leaf's text has in a source

int LineOf(cmark_node* node) { return cmark_node_get_start_line(node); }
int ColumnOf(cmark_node* node) { return std::max(1, cmark_node_get_start_column(node)); }

// The level of the chapters, and the title's block, if the document has one; level 0 when it
// has no heading.
struct Levels {
    int chapter = 0;
    cmark_node* title = nullptr;
};

Levels LevelsOf(const std::vector<cmark_node*>& blocks) {
    std::vector<cmark_node*> headings;
    std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(headings),
                 [](cmark_node* block) { return HeadingLevel(block) > 0; });
    if (headings.empty()) return {};
    const auto levelOf = [](cmark_node* a, cmark_node* b) {
        return HeadingLevel(a) < HeadingLevel(b);
    };
    const int top = HeadingLevel(*std::min_element(headings.begin(), headings.end(), levelOf));
    const bool oneTop = std::count_if(headings.begin(), headings.end(),
                                      [&](cmark_node* h) { return HeadingLevel(h) == top; }) == 1;
    if (!oneTop || HeadingLevel(headings.front()) != top || headings.size() == 1) {
        return {top, nullptr};
    }
    // A document of one title over its sections, as most READMEs and NEWS files are: the
    // sections are its chapters, the title being what the menu heading says already.
    return {HeadingLevel(*std::min_element(headings.begin() + 1, headings.end(), levelOf)),
            headings.front()};
}

// A heading of a chapter's text, its levels shifted so that the first of them is a text
// heading's, as in a source.
void ShiftToText(cmark_node* heading, int firstTextLevel) {
    const int level = HeadingLevel(heading) - firstTextLevel + TextHeadingLevel;
    cmark_node_set_heading_level(heading, std::clamp(level, TextHeadingLevel, 6));
}
}  // namespace

std::optional<std::string> ChaptersPath(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    line = line.substr(0, line.find_last_not_of(" \t") + 1);
    if (!line.starts_with(ChaptersStart) || !line.ends_with(ChaptersEnd)) return std::nullopt;
    line =
        line.substr(ChaptersStart.size(), line.size() - ChaptersStart.size() - ChaptersEnd.size());
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    if (line.empty()) return std::nullopt;
    return std::string(line);
}

void AddChapters(Reading& reading, MenuPlan& plan, const SourceFile& from, int line,
                 const std::string& path, ChapterRole role, cmark_node* fallback,
                 std::vector<Second>& seconds, std::vector<Leaf>& thirds) {
    SourceFile read;
    FrontMatter front;
    if (!ReadIncluded(reading, from, line, path, 0, read, &front)) return;
    const SourceFile& file = KeepFile(plan, std::move(read));
    if (!IsCheapToParse(reading, file)) return;
    const std::vector<cmark_node*> blocks = TopBlocks(AddDocument(plan, file));
    const Levels levels = LevelsOf(blocks);
    const bool menus = role == ChapterRole::Menus;
    const int firstTextLevel = levels.chapter + (menus ? 2 : 1);
    std::size_t added = 0;
    const auto addChapter = [&](cmark_node* heading) {
        ++added;
        if (role == ChapterRole::Thirds) {
            thirds.push_back({heading, {}});
        } else {
            seconds.push_back({{heading, {}}, {}, nullptr});
        }
    };
    if (levels.chapter == 0) {
        cmark_node* heading =
            front.title.empty() ? fallback : MadeHeading(plan, file, front.titleLine, front.title);
        if (heading == nullptr) {
            AddFinding(reading.messages, from.path, line, 1, Severity::Error,
                       "the file " + authoring::QuotedRaw(file.path) +
                           " has no heading to make chapters of, and no title: include it "
                           "under a heading of its own with {{#include}}");
            return;
        }
        addChapter(heading);
    }
    bool saidBefore = false;
    for (cmark_node* block : blocks) {
        if (block == levels.title) continue;
        const int level = HeadingLevel(block);
        if (level == levels.chapter && level > 0) {
            addChapter(block);
            continue;
        }
        if (added == 0) {
            if (!saidBefore) {
                AddFinding(
                    reading.messages, file.path, LineOf(block), ColumnOf(block), Severity::Warning,
                    "text before the first chapter, a level-" + std::to_string(levels.chapter) +
                        " heading: no screen shows it; put it under a heading");
            }
            saidBefore = true;
            continue;
        }
        if (menus && level == levels.chapter + 1) {
            seconds.back().thirds.push_back({block, {}});
            continue;
        }
        if (level > 0) ShiftToText(block, firstTextLevel);
        if (role == ChapterRole::Thirds) {
            thirds.back().blocks.push_back(block);
        } else if (!menus) {
            seconds.back().leaf.blocks.push_back(block);
        } else if (!seconds.back().thirds.empty()) {
            seconds.back().thirds.back().blocks.push_back(block);
        } else if (seconds.back().ownText == nullptr) {
            seconds.back().ownText = block;  // said with the rest of the second top item's shape
        }
    }
}

}  // namespace catmake
