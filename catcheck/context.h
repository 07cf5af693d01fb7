// catcheck/context.h: what the checks of one run share: the report, and what is known of each
// file so far. RunCatcheck owns the one instance of a run.
#pragma once

#include <algorithm>
#include <iterator>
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
// acts on the first two as controls, and a tab, a form feed, an escape and every other
// control byte are glyphs like any other byte.
constexpr char OtherControlByte = '\0';  // stands for the control bytes not listed on their own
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
    {'\x0C', "a form feed (0Ch)", "which shows as the glyph \"\xE2\x99\x80\", not as a new page"},
    {'\x1B', "an escape (1Bh)", "which shows as the glyph \"\xE2\x86\x90\""},
    {OtherControlByte, "a control byte (01h-1Fh or 7Fh)",
     "which shows as its code page 437 glyph, not as the control it is"},
};

// Whether text holds odd's byte; for OtherControlByte, a control byte not listed on its own.
inline bool HoldsOddByte(std::string_view text, const OddByte& odd) {
    if (odd.byte != OtherControlByte) return text.find(odd.byte) != text.npos;
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = (byte >= 0x01 && byte < 0x20) || byte == 0x7F;
        const bool listed = std::any_of(std::begin(OddBytes), std::end(OddBytes) - 1,
                                        [c](const OddByte& known) { return known.byte == c; });
        return control && byte != 0x0A && !listed;  // a bare LF is a matter of line ends
    });
}

}  // namespace catcheck
