// catcheck/catalogue_read.cpp: the runs of the catalogue.
#include "catcheck/catalogue_read.h"

#include <cctype>

#include "catalogue/menu_list.h"

namespace catcheck {

namespace {
// This is "=" and three pairs of digits. PlaceOf tests a line against this length before it takes
// a key from it, which keeps the digit reads at positions 1 to 6 in range.
constexpr std::size_t KeyLength = 7;

Item SplitItem(const ScannedLine& line) {
    Item item;
    item.line = line.line;
    const catalogue::ItemParts parts = catalogue::SplitItemLine(line.text.View());
    item.hasHash = parts.hasName;
    item.text = parts.text;
    if (item.hasHash) {
        item.name = parts.name;
        // With a capacity of 6, the name "LONGNAME" leaves "LONGNA" here, while name keeps all
        // that was written, so the two can be compared.
        item.slotName = item.name.substr(0, catalogue::FileNameCapacity);
    }
    // A line such as "  #" is not blank: its "#" makes it an item with a name part, even with
    // nothing in front.
    item.blank = !item.hasHash && IsBlank(line.text.View());
    return item;
}

// The two digits at key[at], or -1.
int TwoDigitsAt(std::string_view key, std::size_t at) {
    const auto digit = [&](std::size_t i) {
        // The cast is needed because isdigit is undefined for negative values, and bytes from 80h
        // up are negative where char is signed.
        return std::isdigit(static_cast<unsigned char>(key[i]));
    };
    if (!digit(at) || !digit(at + 1)) return -1;
    return (key[at] - '0') * 10 + (key[at + 1] - '0');
}

// Where the walk may look for the list under this key line: the first run with the key of
// "=NN0000" or "=02MM00". Null, with why no walk ever asks for it, for any other.
std::optional<ListRun>* PlaceOf(CatalogueLists& lists, std::string_view head, std::string& why,
                                std::string& advice) {
    const std::string example = "\"" + std::string(catalogue::SectionKey(1, 0, 0).View()) + "\"";
    // This must come before the digits are read. A lone "=" ends here too; as it counts as a run
    // of its own, lines that follow it are reported if they hold text.
    if (head.size() < KeyLength) {
        why =
            "this line closes the list above and starts none (a list key is \"=\" and six "
            "digits, such as " +
            example + ")";
        return nullptr;
    }
    // Only the first seven characters decide, so "=010000 Games" names the same list as "=010000".
    const std::string_view key = head.substr(0, KeyLength);
    const int p1 = TwoDigitsAt(key, 1), p2 = TwoDigitsAt(key, 3), p3 = TwoDigitsAt(key, 5);
    if (p1 < 0 || p2 < 0 || p3 < 0) {
        why = Quoted(head) + " is no list key (a key is \"=\" and six digits, such as " + example +
              ")";
        advice = "; begin the line with a space if it is an item's text";
        return nullptr;
    }
    const std::string none = "no menu opens list " + Quoted(key) + ": ";
    const std::string thirdLevelTop = std::to_string(catalogue::ThirdLevelTopItem);
    // The order of these tests picks the reason given. "=000001" is refused for its last pair,
    // though its first pair is wrong as well.
    if (p3 != 0) {
        why = none +
              "the walk builds every key with \"00\" at its end, as there is no fourth "
              "menu level";
    } else if (p1 == 0) {
        why = none + "top items are numbered from 01";
    } else if (p2 != 0 && p1 != catalogue::ThirdLevelTopItem) {
        why = none + "only top item " + thirdLevelTop + " has third-level menus; under top item " +
              std::to_string(p1) + " the second-level items open topics";
    } else {
        // "=030000" gives second[3] and "=021500" gives third[15]. Two digits reach 99 at most,
        // which the 100 places hold, and place 0 of either array is never given out, as the tests
        // above leave p1, and here p2, above zero.
        return p2 == 0 ? &lists.second[p1] : &lists.third[p2];
    }
    return nullptr;
}

}  // namespace

void ReportUnshown(Report& report, const Run& run, const std::string& why,
                   const std::string& advice) {
    if (run.content.Empty()) return;  // a closing line, or a key with nothing under it
    AddFinding(report, CatalogueFile, run.headLine, Severity::Warning,
               why + NeverShownPhrase(run) + advice);
}

namespace {
// The run that the reading is in: kept, or only counted until it ends.
struct Reading {
    // Points into the CatalogueLists being filled. While it is null, the lines go to passing
    // instead, and why and advice say what to report about them.
    ListRun* kept = nullptr;
    Run passing;
    std::string why;  // for a run that is not kept
    std::string advice;
};

// Must run before StartRun, which wipes the reading. A kept run says nothing here, since whether a
// walk reaches it is not known yet.
void EndRun(Report& report, const Reading& reading) {
    if (reading.kept == nullptr)
        ReportUnshown(report, reading.passing, reading.why, reading.advice);
}

void StartRun(CatalogueLists& lists, Reading& reading, const ScannedLine& line) {
    // Starting afresh keeps the counts and the reason of the run before out of this one.
    reading = Reading{};
    const std::string_view head = line.text.View();
    std::optional<ListRun>* place = PlaceOf(lists, head, reading.why, reading.advice);
    // PlaceOf gave a place, so it left no reason; the one for a repeated key is set here. The
    // first list stays untouched, and the lines under the second key are gathered in passing.
    if (place != nullptr && place->has_value()) {
        reading.why = "a second key line for list " + Quoted(head.substr(0, KeyLength)) +
                      ": catbrowse uses only the first, on line " +
                      std::to_string((*place)->run.headLine);
    } else if (place != nullptr) {
        // The place is filled at once, even if no item follows, so that a later line with the same
        // key is seen as a repeat.
        place->emplace();
        reading.kept = &**place;
    }
    Run& run = reading.kept != nullptr ? reading.kept->run : reading.passing;
    run.headLine = line.line;
    run.head = head;
}
}  // namespace

std::string ListTitle(int p1, int p2) {
    if (p1 == 0) return "the top list";
    return "list " + Quoted(catalogue::SectionKey(p1, p2, 0).View());
}

void ReadCatalogue(Context& context, CatalogueLists& lists) {
    Report found;  // what the lines show is worth saying only when the line ends are sound
    BeginScan(std::string(CatalogueFile));
    Reading reading;
    // Lines before the first "=" belong to the top list, which has no key line to start it.
    reading.kept = &lists.top;
    ScannedLine line;
    while (ScanLine(line)) {
        if (line.taken) {
            Run& run = reading.kept != nullptr ? reading.kept->run : reading.passing;
            const int position = run.Take(line, catalogue::MenuItemCapacity);
            if (reading.kept != nullptr && position <= catalogue::MenuItemCapacity) {
                reading.kept->items.push_back(SplitItem(line));
            }
        } else if (catalogue::BeginsWithEquals(line.text.View())) {
            // Any "=" line ends the run before it, even when it is no valid key itself.
            EndRun(found, reading);
            StartRun(lists, reading, line);
        } else {
            (reading.kept != nullptr ? reading.kept->run : reading.passing).Lose(line);
        }
    }
    // The last run has no "=" line after it, so it is ended here.
    EndRun(found, reading);
    lists.facts = EndScan();
    lists.usable = CheckBytes(lists.facts, CatalogueFile, FileRole::Catalogue, context.report);
    // With unsound line ends the runs were split in the wrong places, so their findings are
    // dropped and the byte findings stand alone.
    if (lists.usable) MergeFindings(context.report, found);
}

}  // namespace catcheck
