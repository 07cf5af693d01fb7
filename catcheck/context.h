// catcheck/context.h: what the checks of one run share: the report, the directory's files, what
// is known of each topic file, and the runs of lines that lists and sections are made of.
// RunCatcheck owns the one instance of a run.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/menu_list.h"
#include "catcheck/file_scan.h"
#include "catcheck/report.h"

namespace catcheck {

// Findings in the catalogue are made against this name.
constexpr std::string_view CatalogueFile = catalogue::CatalogueFileName;

// The lines of a list or a section, from its key line up to the next line that begins with
// "=", as the list rule takes them; for the top list, from the file's first line.
struct Run {
    int headLine = 0;  // the key line; 0 for the top list
    std::string head;
    int taken = 0;             // every line the list rule takes, past the capacity too
    LineSet past;              // lines taken past the capacity, which nothing shows
    int lostLine = 0;          // the file's last line, which the run ran into and never takes
    bool lostText = false;     // and which holds more than spaces
    LineSet content;           // lines that hold more than spaces, the lost one too
    std::string firstContent;  // the first of them

    // Counts a line the list rule took; gives its position in the run, 1 and up.
    int Take(const ScannedLine& line, int capacity);
    void Lose(const ScannedLine& line);
};

// ", so the 2 lines under it (lines 5-6, the first \"Old\") are never shown": what a run's
// key line loses when nothing shows the run.
std::string NeverShownPhrase(const Run& run);

// What a list or section is called and shows, for the findings of CheckRunEnd.
struct RunWords {
    std::string title;         // "list \"=010000\"", "section \"=1=\""
    std::string_view unit;     // "item", "line"
    std::string_view shower;   // "menu", "viewer"
    std::string_view takenAs;  // "an item", "text"
};
// More lines than the run takes, and a last line lost to the file's end.
void CheckRunEnd(Report& report, std::string_view file, const Run& run, int capacity,
                 const RunWords& words);

struct TopicFileState {
    int openFailure = 0;  // the system error number, or NotRegularFile; 0 when the file opens
    bool checked = false;
};

struct Context {
    Report report;
    std::vector<std::string> directory;            // the names in DIR, sorted
    std::map<std::string, TopicFileState> topics;  // by the name catbrowse opens
    std::vector<std::string> namedFiles;           // every file some walk may open, in order
    std::set<std::string> named;                   // the same, to look up
    // (file, section) -> the catalogue lines of the leaves that surely show it
    std::map<std::pair<std::string, int>, std::vector<int>> shown;
    std::set<std::pair<std::string, int>> mayShow;  // and of those that may, by what was browsed
};

// The file some walk may open, and the section it may show there.
void NameTopic(Context& context, const std::string& file, int section);

// The state of the topic file, opened once to see whether it opens.
TopicFileState& TopicFile(Context& context, const std::string& file);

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
    if (odd.byte != OtherControlByte) return text.find(odd.byte) != std::string_view::npos;
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = (byte >= 0x01 && byte < 0x20) || byte == 0x7F;
        if (!control || byte == 0x0A) return false;  // a bare LF is a matter of line ends
        return std::none_of(std::begin(OddBytes), std::end(OddBytes) - 1,
                            [c](const OddByte& known) { return known.byte == c; });
    });
}

// Whether text holds any control byte at all: most lines hold none.
inline bool HoldsControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace catcheck
