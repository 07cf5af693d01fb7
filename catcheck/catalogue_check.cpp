// catcheck/catalogue_check.cpp: the walk.
//
// Which lists a menu shows: the top list; "=NN0000" for each top item N; and under top item 2
// only, "=02MM00" for each item M of "=020000". Each key is found at the first line that
// begins with it. A menu of no items still gives item 1 for Enter or Space, so an empty list
// leads on as if it had one item without "#". Leaves are the second-level items under every other
// top item, and the third-level items under top item 2; a leaf at position p opens section p of the
// file that FileNameTable slot p names.
//
// Slot p is written by every list load whose item p carries a "#", and the walk loads, in
// order: the top list, then a second-level list (again after each topic), and under top item 2
// a third-level list (again after each topic; Esc reloads "=020000"). So when a leaf without
// "#" is chosen, slot p holds:
//   - under top item N (not 2): top item p's name, when it has one; else whatever the browsing
//     before the last visit of the top menu left there: any list's, or nothing at all;
//   - under top item 2: item p's name in "=020000", when it has one; else top item p's name or
//     that of any third-level list visited since, when top item p has one; else anything, as
//     above.
#include "catcheck/catalogue_check.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "catalogue/menu_list.h"
#include "catcheck/topic_check.h"

namespace catcheck {

namespace {
constexpr int ThirdLevelTop = catalogue::ThirdLevelTopItem;

enum class Level { Top, Second, Third };

struct ListInfo {
    const ListRun* read = nullptr;  // nullptr: no line carries the key
    std::string key;                // empty for the top list
    std::string title;              // "the top list", "list \"=010000\""
    bool leaf = false;              // its items open topics
    int line = 1;                   // its key line; for a list without one, its opener's
    int Count() const { return read == nullptr ? 0 : static_cast<int>(read->items.size()); }
    // The positions Enter can give: 1 even in a menu of no items.
    int Reach() const { return std::max(Count(), 1); }
    // Item p, or nullptr past the items.
    const Item* ItemAt(int p) const { return p <= Count() ? &read->items[p - 1] : nullptr; }
};

struct Lists {
    ListInfo top;
    std::vector<ListInfo> second;  // second[N] under top item N, 1..top reach
    std::vector<ListInfo> third;   // third[M] under top item 2 and its item M
};

// A list that can leave a name in a slot.
struct Writer {
    std::string name;
    int line;
};

// "top item 3", or with a parent, "item 3 under top item 2".
std::string NameOfItem(int position, int parent = 0) {
    const std::string top = "top item " + std::to_string(parent == 0 ? position : parent);
    return parent == 0 ? top : "item " + std::to_string(position) + " under " + top;
}

// The name an item carries after its "#".
void CheckItemName(Context& context, const ListInfo& list, Level level, int position) {
    Report& report = context.report;
    const Item& item = *list.ItemAt(position);
    if (item.name.size() > static_cast<std::size_t>(catalogue::FileNameCapacity)) {
        std::string message = "file name " + Quoted(item.name) + " is " +
                              std::to_string(item.name.size()) +
                              " characters; catbrowse keeps only the first " +
                              std::to_string(catalogue::FileNameCapacity);
        message += list.leaf ? " and opens " + Quoted(TopicFileName(item.slotName))
                             : ", " + Quoted(item.slotName);
        AddFinding(report, CatalogueFile, item.line, Severity::Warning, message);
    }
    if (!list.leaf) {
        const std::string what = level == Level::Top
                                     ? "top items open menus, not topic files"
                                     : "under top item " + std::to_string(ThirdLevelTop) +
                                           " the second-level items open menus, not topic files";
        AddFinding(report, CatalogueFile, item.line, Severity::Note,
                   what + ": the \"#\" only leaves " + Quoted(item.slotName) + " in slot " +
                       std::to_string(position) + ", for the leaves at position " +
                       std::to_string(position) + " that have no \"#\" of their own");
    }
}

// What the menu shows of one item.
void CheckItem(Context& context, const ListInfo& list, Level level, int position) {
    Report& report = context.report;
    const Item& item = *list.ItemAt(position);
    if (item.blank) {
        AddFinding(report, CatalogueFile, item.line, Severity::Warning,
                   "the line is blank, so the menu shows a blank entry at position " +
                       std::to_string(position) +
                       "; remove the line if it only spaces the lists apart");
        return;
    }
    const std::string_view display =
        std::string_view(item.text).substr(0, catalogue::MenuLineWidth);
    if (item.text.size() > display.size()) {
        AddFinding(report, CatalogueFile, item.line, Severity::Warning,
                   "item text is " + CharactersPhrase(item.text.size()) +
                       " characters; the menu shows only the first " +
                       std::to_string(catalogue::MenuLineWidth) + ": " + Quoted(display));
    }
    for (const OddByte& odd : OddBytes) {
        if (!HoldsOddByte(display, odd)) continue;
        AddFinding(report, CatalogueFile, item.line, Severity::Warning,
                   "item text holds " + std::string(odd.name) + ", " + std::string(odd.effect));
    }
    if (item.hasHash) CheckItemName(context, list, level, position);
}

ListInfo Locate(const CatalogueLists& read, const ListInfo* opener, int p1, int p2, Level level) {
    ListInfo list;
    list.leaf = level == Level::Third || (level == Level::Second && p1 != ThirdLevelTop);
    list.title = ListTitle(p1, p2);
    if (p1 == 0) {
        list.read = &read.top;
        return list;
    }
    list.key = std::string(catalogue::SectionKey(p1, p2, 0).View());
    const std::optional<ListRun>& found = level == Level::Second ? read.second[p1] : read.third[p2];
    if (found.has_value()) list.read = &*found;
    const int position = level == Level::Second ? p1 : p2;
    const Item* item = opener->ItemAt(position);
    list.line = list.read != nullptr ? list.read->run.headLine
                : item != nullptr    ? item->line
                                     : opener->line;
    return list;
}

// A list whose key no line carries, or whose key line has nothing under it.
void CheckListFound(Context& context, const ListInfo& list, const ListInfo& parent, int p,
                    const std::string& openerName) {
    const Item* opener = parent.ItemAt(p);
    if (opener != nullptr && opener->blank) return;  // the blank entry is the finding
    const std::string viaEmpty =
        "Enter or Space in the empty menu of " + parent.title + " opens it as " + openerName;
    std::string message;
    if (list.read == nullptr && opener != nullptr) {
        message = openerName + " has no list " + Quoted(list.key) + ": its menu is empty";
    } else if (list.read == nullptr) {
        message = viaEmpty + " would, but no line carries " + Quoted(list.key) +
                  ", so that menu is empty too";
    } else if (list.Count() == 0) {
        AddFinding(context.report, CatalogueFile, list.line, Severity::Warning,
                   list.title + " is empty: " +
                       (opener != nullptr ? openerName + " opens an empty menu"
                                          : viaEmpty + " would, and finds no items"));
        return;
    } else {
        return;
    }
    AddFinding(context.report, CatalogueFile, list.line, Severity::Warning,
               message + "; add a line " + Quoted(list.key) + " followed by its items");
}

// Why no menu shows a list that the walk could ask for, but does not.
std::string WhyUnreached(const Lists& lists, int p1, int p2) {
    const std::string none =
        "no menu opens list " + Quoted(catalogue::SectionKey(p1, p2, 0).View()) + ": ";
    const int topCount = lists.top.Count();
    if (p2 == 0) return none + "the top menu has " + Counted(topCount, "item");
    const std::string thirdLevelTop = std::to_string(ThirdLevelTop);
    if (lists.top.Reach() < ThirdLevelTop) {
        return none + "there is no top item " + thirdLevelTop + " (the top menu has " +
               Counted(topCount, "item") + ")";
    }
    const ListInfo& parent = lists.second[ThirdLevelTop];
    if (parent.read == nullptr) {
        return none + "top item " + thirdLevelTop + " has no list " + Quoted(parent.key) +
               ", so Enter in its empty menu opens only the list of item 1";
    }
    return none + parent.title + " has " + Counted(parent.Count(), "item");
}

// Kept lists that no walk reaches: their keys lie past the menus' items.
void CheckUnreachedLists(Context& context, const CatalogueLists& read, const Lists& lists) {
    for (int n = lists.top.Reach() + 1; n <= catalogue::MenuItemCapacity; ++n) {
        if (read.second[n].has_value())
            ReportUnshown(context.report, read.second[n]->run, WhyUnreached(lists, n, 0));
    }
    const int thirdReach = static_cast<int>(lists.third.size()) - 1;
    for (int m = std::max(thirdReach, 0) + 1; m <= catalogue::MenuItemCapacity; ++m) {
        if (read.third[m].has_value()) {
            ReportUnshown(context.report, read.third[m]->run,
                          WhyUnreached(lists, ThirdLevelTop, m));
        }
    }
}

// The names that lists leave in slot p, for the leaves that carry no "#".
void AddWriter(std::vector<Writer>& writers, const ListInfo& list, int p) {
    const Item* item = list.ItemAt(p);
    if (item == nullptr || !item->hasHash) return;
    writers.push_back({item->slotName, item->line});
}

void AddEveryWriter(std::vector<Writer>& writers, const Lists& lists, int p) {
    AddWriter(writers, lists.top, p);
    for (const ListInfo& list : lists.second) AddWriter(writers, list, p);
    for (const ListInfo& list : lists.third) AddWriter(writers, list, p);
}

struct Candidate {
    std::string name;
    LineSet lines;
};

// What the missing files among them do, as a clause: "; \"a.txt\" does not exist, and ...".
std::string MissingFilesClause(Context& context, const std::vector<std::string>& files) {
    std::vector<std::string> missing;
    std::vector<int> failures;
    for (const std::string& file : files) {
        const int failure = TopicFile(context, file).openFailure;
        if (failure == 0) continue;
        missing.push_back(Quoted(file));
        failures.push_back(failure);
    }
    if (missing.empty()) return "";
    std::string clause = "; ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) clause += i + 1 == missing.size() ? " and " : ", ";
        clause += missing[i];
    }
    const bool same = std::all_of(failures.begin(), failures.end(),
                                  [&](int failure) { return failure == failures.front(); });
    if (missing.size() == 1) {
        clause += " " + FailurePhrase(failures.front(), ProgramName);
    } else if (same && failures.front() == ENOENT) {
        clause += " do not exist";
    } else {
        clause += " cannot be opened";
    }
    if (!same) return clause + ", so choosing this item can end catbrowse with an error stop";
    if (failures.front() == NotRegularFile) {
        return clause + ", so choosing this item " + StopPhrase(failures.front());
    }
    return clause + ", so choosing this item can end catbrowse with error " +
           std::to_string(StopNumberFor(failures.front()));
}

// The lists whose item p may have left its name in slot p when a leaf at p without "#" is
// chosen (see the top of the file); emptyPossible when the slot may hold nothing at all.
std::vector<Candidate> SlotCandidates(const Lists& lists, Level level, int p, bool& emptyPossible) {
    const ListInfo& parent = level == Level::Second ? lists.top : lists.second[ThirdLevelTop];
    std::vector<Writer> writers;
    AddWriter(writers, parent, p);
    if (writers.empty() && level == Level::Third) {
        AddWriter(writers, lists.top, p);
        if (!writers.empty()) {
            for (const ListInfo& list : lists.third) AddWriter(writers, list, p);
        }
    }
    emptyPossible = writers.empty();
    if (emptyPossible) AddEveryWriter(writers, lists, p);
    std::vector<Candidate> candidates;
    for (const Writer& writer : writers) {
        auto known = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const Candidate& c) { return c.name == writer.name; });
        if (known == candidates.end())
            known = candidates.insert(candidates.end(), {writer.name, {}});
        known->lines.Add(writer.line);
    }
    return candidates;
}

// A leaf whose slot is filled by what was loaded before it: an item without "#", or the
// position 1 that Enter gives in an empty menu.
struct SlotLeaf {
    int line;
    int p;
    std::string subject;  // what the finding speaks of
    std::string advice;   // "; add ...", for an item
};

void ReportNoWriter(Context& context, const SlotLeaf& leaf) {
    const std::string message = leaf.subject + ", and no list sets slot " + std::to_string(leaf.p) +
                                " before it, so catbrowse opens \".txt\"";
    if (const int failure = TopicFile(context, TopicFileName("")).openFailure; failure != 0) {
        AddFinding(context.report, CatalogueFile, leaf.line, Severity::Error,
                   message + ", which " + FailurePhrase(failure, ProgramName) +
                       ": choosing this item " + StopPhrase(failure) + leaf.advice);
        return;
    }
    AddFinding(context.report, CatalogueFile, leaf.line, Severity::Warning, message + leaf.advice);
    CheckLeafTopic(context, leaf.line, leaf.p, "");
}

void ReportOneWriter(Context& context, const SlotLeaf& leaf, const Candidate& only, bool phantom) {
    AddFinding(context.report, CatalogueFile, leaf.line, Severity::Note,
               leaf.subject + ": slot " + std::to_string(leaf.p) + " always holds " +
                   Quoted(only.name) + " when this menu shows (" + LinesPhrase(only.lines) +
                   (only.lines.count == 1 ? " puts" : " put") + " it there), so it opens " +
                   Quoted(TopicFileName(only.name)) +
                   (phantom ? "" : "; add \"#" + only.name + "\" to say so"));
    CheckLeafTopic(context, leaf.line, leaf.p, only.name);
}

void ReportWriters(Context& context, const SlotLeaf& leaf, const std::vector<Candidate>& candidates,
                   bool emptyPossible, const std::vector<std::string>& files) {
    std::string message = leaf.subject +
                          ", so the file it opens depends on what was browsed before: slot " +
                          std::to_string(leaf.p) + " may hold ";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) message += i + 1 == candidates.size() && !emptyPossible ? " or " : ", ";
        message += Quoted(candidates[i].name) + " (" + LinesPhrase(candidates[i].lines) + ")";
    }
    if (emptyPossible) message += ", or nothing, which opens \".txt\"";
    const std::string missing = MissingFilesClause(context, files);
    AddFinding(context.report, CatalogueFile, leaf.line,
               missing.empty() ? Severity::Warning : Severity::Error,
               message + missing + leaf.advice);
}

// What the slot of such a leaf can hold when it is chosen.
void CheckInheritedSlot(Context& context, const Lists& lists, const ListInfo& list, Level level,
                        int p) {
    const Item* item = list.ItemAt(p);
    const bool phantom = item == nullptr;
    const SlotLeaf leaf =
        phantom ? SlotLeaf{list.line, p,
                           "the menu of " + list.title +
                               " is empty, and Enter or Space there chooses "
                               "position 1, which has no \"#\"",
                           ""}
                : SlotLeaf{item->line, p, "item has no \"#\"", "; add \"#\" and the file name"};
    bool emptyPossible = false;
    const std::vector<Candidate> candidates = SlotCandidates(lists, level, p, emptyPossible);
    std::vector<std::string> files;
    files.reserve(candidates.size() + 1);
    std::transform(candidates.begin(), candidates.end(), std::back_inserter(files),
                   [](const Candidate& candidate) { return TopicFileName(candidate.name); });
    if (emptyPossible) files.push_back(TopicFileName(""));
    for (const std::string& file : files) NameTopic(context, file, p);

    if (candidates.empty()) {
        ReportNoWriter(context, leaf);
    } else if (candidates.size() == 1 && !emptyPossible) {
        ReportOneWriter(context, leaf, candidates.front(), phantom);
    } else {
        ReportWriters(context, leaf, candidates, emptyPossible, files);
    }
}

void CheckLeaf(Context& context, const Lists& lists, const ListInfo& list, Level level, int p) {
    const Item* item = list.ItemAt(p);
    if (item != nullptr && item->blank) return;  // the blank entry is the finding
    if (item != nullptr && item->hasHash) {
        CheckLeafTopic(context, item->line, p, item->slotName);
    } else {
        CheckInheritedSlot(context, lists, list, level, p);
    }
}

void ReportEmptyTop(Context& context, const CatalogueLists& read) {
    const Run& top = read.top.run;
    std::string message;
    if (read.facts.dataSize == 0) {
        message = "the file is empty, so catbrowse shows an empty top menu";
    } else if (top.lostText) {
        message =
            "the top menu is empty: catbrowse never takes the file's last line as an item, "
            "so this line is not shown";
    } else if (top.taken == 0 && top.lostLine == 0) {
        message =
            "the first line begins with \"=\", so the top list has no items and catbrowse "
            "shows an empty top menu";
    } else {
        message = "the top list has no items, so catbrowse shows an empty top menu";
    }
    message += "; Enter or Space there opens " + ListTitle(1, 0) + " as top item 1 would";
    if (top.lostText) message += "; end the list with a line \"=\"";
    if (top.taken == 0 && top.lostLine == 0 && read.facts.dataSize > 0) {
        message += "; the top items come before the first \"=\" line";
    }
    AddFinding(context.report, CatalogueFile, 1, Severity::Error, message);
}

Lists Walk(Context& context, const CatalogueLists& read) {
    Lists lists;
    lists.top.read = &read.top;
    lists.top.title = ListTitle(0, 0);
    const int topReach = lists.top.Reach();
    lists.second.resize(topReach + 1);
    for (int n = 1; n <= topReach; ++n) {
        lists.second[n] = Locate(read, &lists.top, n, 0, Level::Second);
        CheckListFound(context, lists.second[n], lists.top, n, NameOfItem(n));
    }
    if (topReach >= ThirdLevelTop) {
        const ListInfo& parent = lists.second[ThirdLevelTop];
        lists.third.resize(parent.Reach() + 1);
        for (int m = 1; m <= parent.Reach(); ++m) {
            lists.third[m] = Locate(read, &parent, ThirdLevelTop, m, Level::Third);
            CheckListFound(context, lists.third[m], parent, m, NameOfItem(m, ThirdLevelTop));
        }
    }
    return lists;
}

void CheckItems(Context& context, const ListInfo& list, Level level) {
    if (list.read == nullptr) return;
    for (int p = 1; p <= list.Count(); ++p) CheckItem(context, list, level, p);
    CheckRunEnd(context.report, CatalogueFile, list.read->run, catalogue::MenuItemCapacity,
                {list.title, "item", "menu", "an item"});
}
}  // namespace

void CheckCatalogue(Context& context, const CatalogueLists& read) {
    if (read.top.items.empty()) ReportEmptyTop(context, read);
    const Lists lists = Walk(context, read);
    if (lists.top.Count() > 0) CheckItems(context, lists.top, Level::Top);
    for (std::size_t n = 1; n < lists.second.size(); ++n) {
        CheckItems(context, lists.second[n], Level::Second);
    }
    for (std::size_t m = 1; m < lists.third.size(); ++m) {
        CheckItems(context, lists.third[m], Level::Third);
    }
    CheckUnreachedLists(context, read, lists);
    for (std::size_t n = 1; n < lists.second.size(); ++n) {
        if (n == ThirdLevelTop) continue;
        const ListInfo& list = lists.second[n];
        for (int p = 1; p <= list.Reach(); ++p) CheckLeaf(context, lists, list, Level::Second, p);
    }
    for (std::size_t m = 1; m < lists.third.size(); ++m) {
        const ListInfo& list = lists.third[m];
        for (int p = 1; p <= list.Reach(); ++p) CheckLeaf(context, lists, list, Level::Third, p);
    }
}

}  // namespace catcheck
