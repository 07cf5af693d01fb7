// catcheck/catalogue_read.h: katalog.txt, read once from the first line to the last. Every
// line that begins with "=" starts a run; the runs whose keys the walk can ask for are kept,
// the first of each key, with their items; every other run is reported as it ends, when lines
// that are not blank stand in it: no menu ever shows them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "catcheck/context.h"

namespace catcheck {

struct Item {
    int line = 0;      // an editor's number
    std::string text;  // before the first "#"; the whole line when it has none
    bool hasHash = false;
    std::string name;      // after the first "#", as written
    std::string slotName;  // what the slot gets: the first 6 characters of name
    bool blank = false;    // nothing but spaces, and no "#"
};

struct ListRun {
    Run run;
    std::vector<Item> items;  // the items a menu takes, the first 99
};

struct CatalogueLists {
    ListRun top;
    std::array<std::optional<ListRun>, 100> second;  // [N]: "=NN0000", N 1..99
    std::array<std::optional<ListRun>, 100> third;   // [M]: "=02MM00", M 1..99
    ByteFacts facts;
    bool usable = false;  // its lines are worth walking: CheckBytes passed
};

// Reads katalog.txt in the current directory, which must open; reports its bytes and the runs
// that no walk can reach whatever the lists hold.
void ReadCatalogue(Context& context, CatalogueLists& lists);

// A run that no menu shows, when lines that are not blank stand in it: why, its lines, and
// what to do, if anything, after them.
void ReportUnshown(Report& report, const Run& run, const std::string& why,
                   const std::string& advice = "");

// "the top list", "list \"=010000\"".
std::string ListTitle(int p1, int p2);

}  // namespace catcheck
