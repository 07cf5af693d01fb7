// catcheck/catalogue_check.cpp: the lists, loaded with LoadMenuList as the walk loads them.
//
// Which lists a menu shows: the top list; "=NN0000" for each top item N; and under top item 2
// only, "=02MM00" for each item M of "=020000". Each key is found at the first line that
// begins with it. Leaves are the second-level items under every other top item, and the
// third-level items under top item 2; a leaf at position p opens section p of the file that
// FileNameTable slot p names.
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
#include <cctype>
#include <cerrno>
#include <optional>

#include "app/walk.h"
#include "catalogue/menu_list.h"
#include "catcheck/list_reader.h"
#include "catcheck/topic_check.h"

namespace catcheck {

namespace {
constexpr int ThirdLevelTop = app::ThirdLevelTopItem;
constexpr std::size_t KeyLength = 7;

struct Item {
    int line = 0;      // an editor's number
    std::string text;  // before the first "#"; the whole line when it has none
    bool hasHash = false;
    std::string name;      // after the first "#", as written
    std::string slotName;  // what the slot gets: the first 6 characters of name
    bool blank = false;    // nothing but spaces, and no "#"
};

enum class Level { Top, Second, Third };

struct ListInfo {
    const ListRun* run = nullptr;  // nullptr: no line carries the key
    std::string key;               // empty for the top list
    std::string title;             // "the top list", "list \"=010000\""
    bool leaf = false;             // its items open topics
    std::vector<Item> items;       // items[1..count]: the items LoadMenuList took
    int Count() const { return static_cast<int>(items.size()) - 1; }
};

struct Lists {
    ListInfo top;
    std::vector<ListInfo> second;  // second[N] under top item N, 1..top count
    std::vector<ListInfo> third;   // third[M] under top item 2 and its item M
};

// A list that can leave a name in a slot.
struct Writer {
    std::string name;
    int line;
};

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == text.npos; }

Item SplitItem(const NumberedLine& line, const FileFacts& facts) {
    Item item;
    item.line = facts.EditorLine(line.line);
    const catalogue::ItemParts parts = catalogue::SplitItemLine(line.text);
    item.hasHash = parts.hasName;
    item.text = parts.text;
    if (item.hasHash) {
        item.name = parts.name;
        item.slotName = item.name.substr(0, catalogue::FileNameCapacity);
    }
    item.blank = !item.hasHash && IsBlank(line.text);
    return item;
}

// "top item 3", or with a parent, "item 3 under top item 2".
std::string NameOfItem(int position, int parent = 0) {
    const std::string top = "top item " + std::to_string(parent == 0 ? position : parent);
    return parent == 0 ? top : "item " + std::to_string(position) + " under " + top;
}

// What the menu shows of one item, and the name it carries.
void CheckItem(Context& context, const ListInfo& list, Level level, int position,
               std::string_view display) {
    Report& report = context.report;
    const Item& item = list.items[position];
    if (item.blank) {
        AddFinding(report, CatalogueFile, item.line, Severity::Warning,
                   "the line is blank, so the menu shows a blank entry at position " +
                       std::to_string(position) +
                       "; remove the line if it only spaces the lists apart");
        return;
    }
    if (item.text.size() > static_cast<std::size_t>(catalogue::MenuLineWidth)) {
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
    if (!item.hasHash) return;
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

// The first run whose key line begins with key, as SkipToLineStartingWith finds it.
const ListRun* FindRun(const CatalogueRuns& runs, std::string_view key) {
    for (std::size_t i = 1; i < runs.runs.size(); ++i) {
        if (std::string_view(runs.runs[i].head.text).substr(0, KeyLength) == key) {
            return &runs.runs[i];
        }
    }
    return nullptr;
}

// Loads the list as the walk does, and checks that catcheck's reading agrees with
// LoadMenuList's: the count, the display lines and the slots.
ListInfo LoadList(Context& context, const CatalogueRuns& runs, int p1, int p2, Level level) {
    ListInfo list;
    list.leaf = level == Level::Third || (level == Level::Second && p1 != ThirdLevelTop);
    if (p1 == 0) {
        list.run = &runs.runs.front();
        list.title = "the top list";
    } else {
        list.key = std::string(catalogue::SectionKey(p1, p2, 0).View());
        list.title = "list " + Quoted(list.key);
        list.run = FindRun(runs, list.key);
    }
    const catalogue::FileNameSlots before = catalogue::FileNameTable;
    const int count = catalogue::LoadMenuList(p1, p2, 0);
    const int expected = list.run == nullptr ? 0
                                             : std::min(static_cast<int>(list.run->items.size()),
                                                        catalogue::MenuItemCapacity);
    if (count != expected) {
        throw Disagreement{list.title + ": " + std::to_string(count) + " items, not " +
                           std::to_string(expected)};
    }
    list.items.resize(1);
    for (int i = 1; i <= count; ++i) {
        list.items.push_back(SplitItem(list.run->items[i - 1], context.catalogueFacts));
        const Item& item = list.items.back();
        const std::string_view slot = catalogue::FileNameTable[i].View();
        const std::string_view display = catalogue::MenuList.display[i].View();
        const std::string_view shown =
            std::string_view(item.text).substr(0, catalogue::MenuLineWidth);
        if (slot != (item.hasHash ? std::string_view(item.slotName) : before[i].View()) ||
            display.substr(0, shown.size()) != shown) {
            throw Disagreement{list.title + ", item " + std::to_string(i)};
        }
        CheckItem(context, list, level, i, display.substr(0, catalogue::MenuLineWidth));
    }
    return list;
}

// A list whose key no line carries, or whose key line has nothing under it.
void CheckListFound(Context& context, const ListInfo& list, const Item& opener,
                    const std::string& openerName) {
    if (opener.blank) return;  // the blank entry is the finding
    if (list.run == nullptr) {
        AddFinding(context.report, CatalogueFile, opener.line, Severity::Warning,
                   openerName + " has no list " + Quoted(list.key) +
                       ": its menu is empty; add a line " + Quoted(list.key) +
                       " followed by its items");
    } else if (list.Count() == 0) {
        AddFinding(context.report, CatalogueFile,
                   context.catalogueFacts.EditorLine(list.run->head.line), Severity::Warning,
                   list.title + " is empty: " + openerName + " opens an empty menu");
    }
}

// More items than the menu takes, and a last line lost to the file's end.
void CheckListEnd(Context& context, const ListInfo& list) {
    if (list.run == nullptr) return;
    const FileFacts& facts = context.catalogueFacts;
    const ListRun& run = *list.run;
    const bool lostText = run.lost.line != 0 && !IsBlank(run.lost.text);
    const int meant = static_cast<int>(run.items.size()) + (lostText ? 1 : 0);
    if (meant > catalogue::MenuItemCapacity) {
        std::vector<int> hidden;
        for (std::size_t i = catalogue::MenuItemCapacity; i < run.items.size(); ++i) {
            hidden.push_back(facts.EditorLine(run.items[i].line));
        }
        if (lostText) hidden.push_back(facts.EditorLine(run.lost.line));
        AddFinding(context.report, CatalogueFile, hidden.front(), Severity::Warning,
                   list.title + " has " + std::to_string(meant) +
                       " items; the menu shows only the first " +
                       std::to_string(catalogue::MenuItemCapacity) + ", so " + LinesPhrase(hidden) +
                       " are not shown");
    } else if (lostText) {
        AddFinding(context.report, CatalogueFile, facts.EditorLine(run.lost.line),
                   Severity::Warning,
                   list.title +
                       " runs to the end of the file without a closing \"=\" line, and "
                       "catbrowse never takes the file's last line as an item: this "
                       "line is not shown; end the file with a line \"=\"");
    }
}

std::optional<int> TwoDigitNumber(std::string_view digits) {
    if (digits.size() != 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
        !std::isdigit(static_cast<unsigned char>(digits[1]))) {
        return std::nullopt;
    }
    return (digits[0] - '0') * 10 + (digits[1] - '0');
}

// Why no menu shows the list under this key line, which is not the first to carry a key that
// the walk asks for.
std::string WhyUnreached(const Context& context, const CatalogueRuns& runs, const ListRun& run,
                         const Lists& lists) {
    const std::string_view head = run.head.text;
    const std::string example = Quoted(catalogue::SectionKey(1, 0, 0).View());
    if (head.size() < KeyLength) {
        return "this line closes the list above and starts none (a list key is \"=\" and six "
               "digits, such as " +
               example + ")";
    }
    const std::string_view key = head.substr(0, KeyLength);
    for (const ListRun& other : runs.runs) {
        if (&other == &run) break;
        if (std::string_view(other.head.text).substr(0, KeyLength) == key) {
            return "a second key line for list " + Quoted(key) +
                   ": catbrowse uses only the first, on line " +
                   std::to_string(context.catalogueFacts.EditorLine(other.head.line));
        }
    }
    const auto p1 = TwoDigitNumber(key.substr(1, 2));
    const auto p2 = TwoDigitNumber(key.substr(3, 2));
    const auto p3 = TwoDigitNumber(key.substr(5, 2));
    if (!p1 || !p2 || !p3) {
        return Quoted(head) + " is no list key (a key is \"=\" and six digits, such as " + example +
               ")";
    }
    const int topCount = lists.top.Count();
    const std::string none = "no menu opens list " + Quoted(key) + ": ";
    const std::string thirdLevelTop = std::to_string(ThirdLevelTop);
    if (*p3 != 0) {
        return none +
               "the walk builds every key with \"00\" at its end, as there is no fourth "
               "menu level";
    }
    if (*p1 == 0) return none + "top items are numbered from 01";
    if (*p2 == 0) return none + "the top menu has " + Counted(topCount, "item");
    if (*p1 != ThirdLevelTop) {
        return none + "only top item " + thirdLevelTop + " has third-level menus; under top item " +
               std::to_string(*p1) + " the second-level items open topics";
    }
    if (topCount < ThirdLevelTop) {
        return none + "there is no top item " + thirdLevelTop + " (the top menu has " +
               Counted(topCount, "item") + ")";
    }
    const ListInfo& parent = lists.second[ThirdLevelTop];
    if (parent.run == nullptr) {
        return none + "top item " + thirdLevelTop + " has no list " + Quoted(parent.key);
    }
    return none + parent.title + " has " + Counted(parent.Count(), "item");
}

// Key lines whose lists no menu shows, when lines that are not blank stand under them.
void CheckUnreachedLists(Context& context, const CatalogueRuns& runs, const Lists& lists) {
    std::vector<const ListRun*> shown = {lists.top.run};
    for (const ListInfo& list : lists.second) shown.push_back(list.run);
    for (const ListInfo& list : lists.third) shown.push_back(list.run);
    const FileFacts& facts = context.catalogueFacts;
    for (std::size_t i = 1; i < runs.runs.size(); ++i) {
        const ListRun& run = runs.runs[i];
        if (std::find(shown.begin(), shown.end(), &run) != shown.end()) continue;
        std::vector<int> content;
        for (const NumberedLine& line : run.items) {
            if (!IsBlank(line.text)) content.push_back(facts.EditorLine(line.line));
        }
        if (run.lost.line != 0 && !IsBlank(run.lost.text)) {
            content.push_back(facts.EditorLine(run.lost.line));
        }
        if (content.empty()) continue;  // a closing line, or a key with nothing under it
        const bool one = content.size() == 1;
        AddFinding(
            context.report, CatalogueFile, facts.EditorLine(run.head.line), Severity::Warning,
            WhyUnreached(context, runs, run, lists) + ", so the " +
                (one ? "line" : Counted(static_cast<int>(content.size()), "line")) + " under it (" +
                LinesPhrase(content) + ") " + (one ? "is" : "are") + " never shown");
    }
}

// The names that lists leave in slot p, for the leaves that carry no "#".
void AddWriter(std::vector<Writer>& writers, const ListInfo& list, int p) {
    if (list.run == nullptr || p > list.Count() || !list.items[p].hasHash) return;
    writers.push_back({list.items[p].slotName, list.items[p].line});
}

void AddEveryWriter(std::vector<Writer>& writers, const Lists& lists, int p) {
    AddWriter(writers, lists.top, p);
    for (const ListInfo& list : lists.second) AddWriter(writers, list, p);
    for (const ListInfo& list : lists.third) AddWriter(writers, list, p);
}

struct Candidate {
    std::string name;
    std::vector<int> lines;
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
        clause += " " + FailurePhrase(failures.front());
    } else if (same && failures.front() == ENOENT) {
        clause += " do not exist";
    } else {
        clause += " cannot be opened";
    }
    if (!same) {
        clause += ", so choosing this item can end catbrowse with an error stop";
    } else if (failures.front() == NotRegularFile) {
        clause += ", so choosing this item " + StopPhrase(failures.front());
    } else {
        clause += ", so choosing this item can end catbrowse with error " +
                  std::to_string(StopNumberFor(failures.front()));
    }
    return clause;
}

// A leaf without "#": what its slot can hold when it is chosen (see the top of the file).
void CheckInheritedSlot(Context& context, const Lists& lists, const Item& item, Level level,
                        int p) {
    const ListInfo& parent = level == Level::Second ? lists.top : lists.second[ThirdLevelTop];
    std::vector<Writer> writers;
    bool emptyPossible = false;
    AddWriter(writers, parent, p);
    if (writers.empty() && level == Level::Third) {
        AddWriter(writers, lists.top, p);
        if (!writers.empty()) {
            for (const ListInfo& list : lists.third) AddWriter(writers, list, p);
        }
    }
    if (writers.empty()) {
        emptyPossible = true;
        AddEveryWriter(writers, lists, p);
    }
    std::vector<Candidate> candidates;
    for (const Writer& writer : writers) {
        auto known = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const Candidate& c) { return c.name == writer.name; });
        if (known == candidates.end())
            known = candidates.insert(candidates.end(), {writer.name, {}});
        known->lines.push_back(writer.line);
    }
    std::vector<std::string> files;
    for (const Candidate& candidate : candidates) files.push_back(TopicFileName(candidate.name));
    if (emptyPossible) files.push_back(TopicFileName(""));
    for (const std::string& file : files) context.namedFiles.insert(file);

    const std::string slot = "slot " + std::to_string(p);
    const std::string addHash = "; add \"#\" and the file name";
    if (candidates.empty()) {
        const std::string message = "item has no \"#\", and no list sets " + slot +
                                    " before it, so catbrowse opens \".txt\"";
        if (const int failure = TopicFile(context, files.front()).openFailure; failure != 0) {
            AddFinding(context.report, CatalogueFile, item.line, Severity::Error,
                       message + ", which " + FailurePhrase(failure) + ": choosing this item " +
                           StopPhrase(failure) + addHash);
            return;
        }
        AddFinding(context.report, CatalogueFile, item.line, Severity::Warning, message + addHash);
        CheckLeafTopic(context, item.line, p, "");
        return;
    }
    if (candidates.size() == 1 && !emptyPossible) {
        const Candidate& only = candidates.front();
        AddFinding(context.report, CatalogueFile, item.line, Severity::Note,
                   "item has no \"#\": " + slot + " always holds " + Quoted(only.name) +
                       " when this menu shows (" + LinesPhrase(only.lines) +
                       (only.lines.size() == 1 ? " puts" : " put") + " it there), so it opens " +
                       Quoted(TopicFileName(only.name)) + "; add \"#" + only.name + "\" to say so");
        CheckLeafTopic(context, item.line, p, only.name);
        return;
    }
    std::string message =
        "item has no \"#\", so the file it opens depends on what was browsed "
        "before: " +
        slot + " may hold ";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) message += i + 1 == candidates.size() && !emptyPossible ? " or " : ", ";
        message += Quoted(candidates[i].name) + " (" + LinesPhrase(candidates[i].lines) + ")";
    }
    if (emptyPossible) message += ", or nothing, which opens \".txt\"";
    const std::string missing = MissingFilesClause(context, files);
    AddFinding(context.report, CatalogueFile, item.line,
               missing.empty() ? Severity::Warning : Severity::Error, message + missing + addHash);
}

void CheckLeaf(Context& context, const Lists& lists, const ListInfo& list, Level level, int p) {
    const Item& item = list.items[p];
    if (item.blank) return;  // the blank entry is the finding
    if (item.hasHash) {
        CheckLeafTopic(context, item.line, p, item.slotName);
    } else {
        CheckInheritedSlot(context, lists, item, level, p);
    }
}

void ReportEmptyTop(Context& context, const CatalogueRuns& runs) {
    const ListRun& top = runs.runs.front();
    std::string message;
    if (context.catalogueFacts.data.empty()) {
        message = "the file is empty, so catbrowse shows an empty top menu";
    } else if (top.lost.line != 0 && !IsBlank(top.lost.text)) {
        message =
            "the top menu is empty: catbrowse never takes the file's last line as an item, "
            "so this line is not shown; end the list with a line \"=\"";
    } else if (runs.runs.size() > 1 && runs.runs[1].head.line == 1) {
        message =
            "the first line begins with \"=\", so the top list has no items and catbrowse "
            "shows an empty top menu; the top items come before the first \"=\" line";
    } else {
        message = "the top list has no items, so catbrowse shows an empty top menu";
    }
    AddFinding(context.report, CatalogueFile, 1, Severity::Error, message);
}
}  // namespace

void CheckCatalogue(Context& context) {
    const CatalogueRuns runs = ReadCatalogueRuns();
    if (runs.lineCount != context.catalogueFacts.ReaderLineCount()) {
        throw Disagreement{"katalog.txt: " + std::to_string(runs.lineCount) + " lines, not " +
                           std::to_string(context.catalogueFacts.ReaderLineCount())};
    }
    Lists lists;
    lists.top = LoadList(context, runs, 0, 0, Level::Top);
    const int topCount = lists.top.Count();
    if (topCount == 0) {
        ReportEmptyTop(context, runs);
        return;
    }
    lists.second.resize(topCount + 1);
    for (int n = 1; n <= topCount; ++n) {
        lists.second[n] = LoadList(context, runs, n, 0, Level::Second);
        CheckListFound(context, lists.second[n], lists.top.items[n], NameOfItem(n));
    }
    if (topCount >= ThirdLevelTop) {
        const ListInfo& parent = lists.second[ThirdLevelTop];
        lists.third.resize(std::max(parent.Count(), 0) + 1);
        for (int m = 1; m <= parent.Count(); ++m) {
            lists.third[m] = LoadList(context, runs, ThirdLevelTop, m, Level::Third);
            CheckListFound(context, lists.third[m], parent.items[m], NameOfItem(m, ThirdLevelTop));
        }
    }
    CheckListEnd(context, lists.top);
    for (const ListInfo& list : lists.second) CheckListEnd(context, list);
    for (const ListInfo& list : lists.third) CheckListEnd(context, list);
    CheckUnreachedLists(context, runs, lists);

    for (int n = 1; n <= topCount; ++n) {
        if (n == ThirdLevelTop) continue;
        const ListInfo& list = lists.second[n];
        for (int p = 1; p <= list.Count(); ++p) CheckLeaf(context, lists, list, Level::Second, p);
    }
    for (const ListInfo& list : lists.third) {
        for (int p = 1; p <= list.Count(); ++p) CheckLeaf(context, lists, list, Level::Third, p);
    }
}

}  // namespace catcheck
