// catmake/split.cpp: where a long section is cut. Every place a part may begin is given a cost
// (a heading costs least, then a block, then a list item, then a line inside a block too long
// for a part), and a part a cost for how far it is from the even share; the cuts are the
// cheapest way through the section in the fewest parts, found by one pass over the places.
#include "catmake/split.h"

#include <cmark-gfm.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "authoring/text.h"
#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "catmake/cp437.h"
#include "catmake/render.h"

namespace catmake {

namespace {
constexpr auto Capacity = static_cast<std::size_t>(catalogue::TopicLineCapacity);

// The costs of a cut, against a part's cost of Balance times the square of its distance from
// the even share, as a fraction of it. In two parts, a heading 14% further from the even cut
// than a paragraph still wins, a release's heading 8% further than a heading of its sections,
// a blank line inside a long block 22% further than a line.
constexpr double Balance = 100;
// A level deeper than the section's shallowest heading that a part may begin at: a part that
// begins at a release ("2.7.3") is named by it, one that begins at its "Bug fixes" says less.
constexpr double HeadingLevelCost = 1.5;
constexpr double DeepHeadingCost = 3.5;  // at most: still less than a block
constexpr double BlockCost = 4;
constexpr double ItemCost = 6;
constexpr double BlankInsideCost = 10;
constexpr double LineInsideCost = 30;
// Where the blocks leave no other way (a heading longer than a part), any line will do.
constexpr double AnyLineCost = 1000;
constexpr std::size_t KeptInside = 2;  // lines of a block cut inside, on each side of the cut

// A heading's first word, too long for the room, is cut only where this much of it shows.
constexpr std::size_t WordCutRoom = 10;

bool IsBlankLine(const std::string& line) { return authoring::IsBlank(line); }

std::size_t FirstShown(const Lines& lines, std::size_t before) {
    while (before < lines.size() && IsBlankLine(lines[before])) ++before;
    return before;
}

// The items of a top-level list as the layout draws them: each begins at a line indented less
// than its marker is wide ("∙ " or the list's widest number, "." and a space), while every
// other line of an item hangs at the marker's width. Where the lines do not read so, the list
// is kept as one block.
void RecordItems(cmark_node* list, const Lines& lines, std::size_t first, Breaks& breaks) {
    std::size_t count = 0;
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item)) {
        ++count;
    }
    std::size_t markerWidth = 2;
    if (cmark_node_get_list_type(list) == CMARK_ORDERED_LIST) {
        const long long last = cmark_node_get_list_start(list) - 1 + static_cast<long long>(count);
        markerWidth = std::to_string(last).size() + 2;
    }
    Breaks items;
    for (std::size_t k = first + 1; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (IsBlankLine(line)) continue;
        if (line.find_first_not_of(' ') < markerWidth) items.push_back({k, BreakKind::Item, 0, {}});
    }
    if (items.size() + 1 != count) return;
    breaks.insert(breaks.end(), items.begin(), items.end());
}

struct Place {
    std::size_t line = 0;
    double cost = 0;
};

// Where a part may begin, in order, the section's start first. A block that follows a heading
// is no place: the heading would end the part before. Inside a stretch that no such place
// divides into parts that fit, lines become places too.
std::vector<Place> PlacesOf(const Lines& lines, const Breaks& breaks, bool anyLine) {
    const std::size_t count = lines.size();
    Breaks starts;
    if (breaks.empty() || breaks.front().line != 0) starts.push_back({0, BreakKind::Block, 0, {}});
    for (const BlockStart& start : breaks) {
        if (start.line >= count || (!starts.empty() && start.line <= starts.back().line)) continue;
        starts.push_back(start);
    }
    const auto isPlace = [&starts](std::size_t k) {
        return k > 0 && starts[k - 1].kind != BreakKind::Heading;
    };
    int shallowest = 0;
    for (std::size_t k = 1; k < starts.size(); ++k) {
        if (!isPlace(k) || starts[k].kind != BreakKind::Heading) continue;
        if (shallowest == 0 || starts[k].level < shallowest) shallowest = starts[k].level;
    }
    std::vector<double> cost(count, std::numeric_limits<double>::infinity());
    std::vector<std::size_t> stretches{0};  // the lines where places of blocks are
    for (std::size_t k = 1; k < starts.size(); ++k) {
        if (!isPlace(k)) continue;
        const BlockStart& start = starts[k];
        cost[start.line] =
            start.kind == BreakKind::Heading
                ? std::min(DeepHeadingCost, HeadingLevelCost * (start.level - shallowest))
            : start.kind == BreakKind::Item ? ItemCost
                                            : BlockCost;
        stretches.push_back(start.line);
    }
    stretches.push_back(count);
    // Lines inside the blocks of a stretch longer than a part, headings left whole.
    std::size_t block = 0;
    for (std::size_t s = 0; s + 1 < stretches.size(); ++s) {
        if (stretches[s + 1] - stretches[s] <= Capacity) continue;
        while (block < starts.size() && starts[block].line < stretches[s]) ++block;
        for (std::size_t b = block; b < starts.size() && starts[b].line < stretches[s + 1]; ++b) {
            if (starts[b].kind == BreakKind::Heading) continue;
            std::size_t end = b + 1 < starts.size() ? starts[b + 1].line : count;
            while (end > starts[b].line && IsBlankLine(lines[end - 1])) --end;
            for (std::size_t at = starts[b].line + KeptInside; at + KeptInside <= end; ++at) {
                if (IsBlankLine(lines[at])) continue;
                cost[at] = IsBlankLine(lines[at - 1]) ? BlankInsideCost : LineInsideCost;
            }
        }
    }
    std::vector<Place> places{{0, 0}};
    for (std::size_t at = 1; at < count; ++at) {
        if (std::isfinite(cost[at])) {
            places.push_back({at, cost[at]});
        } else if (anyLine) {
            places.push_back({at, AnyLineCost});
        }
    }
    return places;
}

struct Way {
    std::size_t parts = 0;
    double cost = 0;
    std::size_t from = 0;  // the place the last part begins at
    bool operator<(const Way& other) const {
        return parts != other.parts ? parts < other.parts : cost < other.cost;
    }
};

// The cheapest cuts in the fewest parts of at most Capacity lines, each part's cost taken
// against share lines: the places the parts begin at, or none where there is no such way.
std::vector<std::size_t> Cuts(const Lines& lines, const std::vector<Place>& places, double share) {
    const std::size_t count = lines.size();
    std::vector<std::size_t> shownEnd(count + 1, 0);  // a part ending before k ends here
    for (std::size_t k = 1; k <= count; ++k) {
        shownEnd[k] = IsBlankLine(lines[k - 1]) ? shownEnd[k - 1] : k;
    }
    const auto partCost = [share](std::size_t length) {
        const double off = (static_cast<double>(length) - share) / share;
        return Balance * off * off;
    };
    constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
    std::vector<Way> best(places.size(), {None, 0, 0});
    best[0] = {0, 0, 0};
    Way end{None, 0, 0};
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (best[i].parts == None) continue;
        const std::size_t begin = places[i].line;
        if (count - begin <= Capacity) {
            const Way way{best[i].parts + 1, best[i].cost + partCost(count - begin), i};
            if (way < end) end = way;
        }
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            const std::size_t length = std::max(shownEnd[places[j].line], begin) - begin;
            if (length > Capacity) break;
            if (length == 0) continue;
            const Way way{best[i].parts + 1, best[i].cost + partCost(length) + places[j].cost, i};
            if (way < best[j]) best[j] = way;
        }
    }
    if (end.parts == None) return {};
    std::vector<std::size_t> cuts;
    for (std::size_t at = end.from; at != 0; at = best[at].from) cuts.push_back(places[at].line);
    std::reverse(cuts.begin(), cuts.end());
    return cuts;
}

std::string HeadingOfPart(const Breaks& breaks, std::size_t begin, std::size_t end) {
    const BlockStart* inForce = nullptr;
    for (const BlockStart& start : breaks) {
        if (start.line >= end) break;
        if (start.kind != BreakKind::Heading) continue;
        if (start.line >= begin) return start.title;
        inForce = &start;
    }
    return inForce != nullptr ? inForce->title : std::string();
}

// A heading as a menu item may show it: "#" ends an item's text in the catalogue, and runs of
// spaces are one.
std::string ItemWords(std::string_view text) {
    std::string words;
    for (const char c : text) {
        if (c == '#') continue;
        if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += c;
    }
    while (words.ends_with(' ')) words.pop_back();
    return words;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Lower(x) == Lower(y); });
}
}  // namespace

void RecordBlock(cmark_node* block, const Lines& lines, std::size_t before, Breaks& breaks) {
    const std::size_t first = FirstShown(lines, before);
    if (first == lines.size()) return;  // a block that shows nothing
    switch (cmark_node_get_type(block)) {
        case CMARK_NODE_HEADING:
            breaks.push_back({first, BreakKind::Heading, cmark_node_get_heading_level(block),
                              ToCp437(InlineText(block))});
            return;
        case CMARK_NODE_THEMATIC_BREAK:  // it ends what stands before it: no place for a cut
            return;
        case CMARK_NODE_LIST:
            breaks.push_back({first, BreakKind::Block, 0, {}});
            RecordItems(block, lines, first, breaks);
            return;
        default:
            breaks.push_back({first, BreakKind::Block, 0, {}});
            return;
    }
}

void RecordText(const Lines& lines, std::size_t before, Breaks& breaks) {
    const std::size_t first = FirstShown(lines, before);
    if (first < lines.size()) breaks.push_back({first, BreakKind::Block, 0, {}});
}

std::vector<SectionPart> SplitSection(Lines lines, const Breaks& breaks) {
    const std::size_t count = lines.size();
    std::vector<SectionPart> parts;
    if (count <= Capacity) {
        parts.push_back({std::move(lines), HeadingOfPart(breaks, 0, count)});
        return parts;
    }
    std::vector<Place> places = PlacesOf(lines, breaks, false);
    std::vector<std::size_t> cuts;
    // The even share is the whole over the parts, and the fewest parts the blocks allow may be
    // more than the whole needs: then the share is taken again over as many.
    std::size_t partCount = (count + Capacity - 1) / Capacity;
    for (int round = 0; round < 3; ++round) {
        cuts = Cuts(lines, places, static_cast<double>(count) / static_cast<double>(partCount));
        if (cuts.empty() && round == 0) {
            places = PlacesOf(lines, breaks, true);
            continue;
        }
        if (cuts.size() + 1 == partCount) break;
        partCount = cuts.size() + 1;
    }
    cuts.push_back(count);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        std::size_t to = cut;
        while (cut != count && to > from && IsBlankLine(lines[to - 1])) --to;
        parts.push_back(
            {Lines(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(from)),
                   std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(to))),
             HeadingOfPart(breaks, from, cut)});
        from = cut;
    }
    return parts;
}

std::string PartTitle(std::string_view title, std::size_t k, std::size_t count,
                      std::string_view heading) {
    constexpr auto Width = static_cast<std::size_t>(catalogue::MenuLineWidth);
    std::string text(title);
    text += " (" + std::to_string(k) + "/" + std::to_string(count) + ")";
    std::string words = ItemWords(heading);
    if (words.empty() || SameText(words, title) || text.size() + 3 > Width) return text;
    const std::size_t room = Width - text.size() - 2;
    if (words.size() > room) {
        const std::size_t space = words.rfind(' ', room);
        if (space != std::string::npos) {
            words.resize(space);
        } else if (room >= WordCutRoom) {
            words.resize(room);
        } else {
            return text;
        }
    }
    return text + ": " + words;
}

}  // namespace catmake
