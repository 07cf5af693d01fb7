// catcheck/context.h: what the checks of one run share: the report, and what is known of each
// file so far. RunCatcheck owns the one instance of a run.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "catcheck/file_facts.h"
#include "catcheck/report.h"

namespace catcheck {

// catcheck and catbrowse's own loaders counted a list or section differently. That is a fault
// of catcheck, never of the catalogue, so the run ends without a verdict.
struct Disagreement {
    std::string what;
};

struct TopicFileState {
    int openFailure = 0;  // the system error number; 0 when the file opens
    bool usable = false;  // read, and its lines are worth checking one by one
    FileFacts facts;
};

struct ShownSection {
    int firstLeafLine = 0;  // the catalogue line of the first leaf that opens it
    bool found = false;
};

struct Context {
    Report report;
    FileFacts catalogueFacts;
    std::map<std::string, TopicFileState> topicFiles;              // by the name catbrowse opens
    std::map<std::pair<std::string, int>, ShownSection> sections;  // (file, section number)
    std::set<std::string> namedFiles;  // every file that some leaf may open
};

constexpr std::string_view CatalogueFile = "katalog.txt";

// The bytes that the menu and the viewer show otherwise than an author expects: WriteText
// acts on the first two as controls, and a tab is a glyph like any other byte.
struct OddByte {
    char byte;
    std::string_view name;
    std::string_view effect;
};
inline constexpr OddByte OddBytes[] = {
    {'\x07', "byte 07h (bell)", "which rings the bell and shows nothing"},
    {'\x08', "byte 08h (backspace)",
     "which moves back a column, so the next character covers the one before it"},
    {'\x09', "a tab", "which shows as the glyph \"\xE2\x97\x8B\", not as spaces"},
};

}  // namespace catcheck
