// authoring/report.h: the findings of one run of a tool, printed the way compilers print
// theirs, so editors and CI pick them up: "FILE:LINE[:COL]: error|warning|note: message".
// The checks add findings in any order; the report sorts them by file, line and column.
// catcheck's findings and catmake's messages are both such a report.
#pragma once

#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/text.h"  // every name and message goes out through Printable

namespace authoring {

// error: catbrowse stops, or a whole file or menu is lost. warning: something shows otherwise
// than written, or not at all. note: worth knowing, shows as written.
enum class Severity { Error, Warning, Note };

struct Finding {
    int fileOrder = 0;  // index into Report::files
    int line = 0;
    int column = 0;    // 0: the finding is of a whole line
    int sequence = 0;  // keeps findings at one place in the order they were made
    Severity severity = Severity::Note;
    std::string message;
};

// Past this many findings a run counts the rest without keeping them: a file of millions of
// faulty lines gives a report of bounded size.
constexpr int FindingCapacity = 10000;

struct Report {
    std::vector<std::string> files;  // in the order they were first named; katalog.txt first
    std::vector<Finding> findings;
    int unlisted[3] = {0, 0, 0};  // findings past the capacity, by severity
    int filesRead = 0;            // for a tool that reads many files, to say how many
};

// Line numbers, added in rising order, kept as at most RangeCapacity runs of consecutive lines;
// count is every line added, kept or not.
struct LineSet {
    static constexpr std::size_t RangeCapacity = 24;
    struct Range {
        int first, last;
    };
    std::vector<Range> ranges;
    int count = 0;

    void Add(int line);
    bool Empty() const { return count == 0; }
    int First() const { return ranges.empty() ? 0 : ranges.front().first; }
};

// Adds one to n, which stays at its largest value: counts of lines cannot overflow.
inline void CountUp(int& n) {
    if (n < std::numeric_limits<int>::max()) ++n;
}

// Gives the file its place in the output order without a finding.
void NameFile(Report& report, std::string_view file);
void AddFinding(Report& report, std::string_view file, int line, Severity severity,
                std::string message);
// A finding of a place in a line: "FILE:LINE:COL: ...".
void AddFinding(Report& report, std::string_view file, int line, int column, Severity severity,
                std::string message);
// The findings of a severity, those counted past the capacity too.
int Count(const Report& report, Severity severity);
// "1 error, 2 warnings, 0 notes".
std::string CountsPhrase(const Report& report);
// The findings by file, line and column, then a line "program: N more findings not listed"
// when some were only counted.
void PrintFindings(const Report& report, std::string_view program, std::ostream& out);
// Adds every finding of from, counted ones too.
void MergeFindings(Report& into, const Report& from);
// The findings, then the summary line "program: 1 error, 2 warnings, 0 notes", with " in 3
// files" after it when the tool counted the files it read.
void PrintReport(const Report& report, std::string_view program, std::ostream& out);

// What findings alike share: the message with each number and each quoted text left out, so
// "the heading is 72 characters ... shortened to \"A\"" and "... 80 ... \"B\"" are one kind.
std::string MessageKind(std::string_view message);

// The findings for a reader of a long report: the errors first, each of them, by file and
// line; then the warnings and notes by file and line, where findings of one kind in one file
// are one line, the first of them, with how many more and on which lines ("(and 11 more like
// it: lines 9, 12-14)"), unless everyPlace. Then the line on findings only counted.
void PrintRankedFindings(const Report& report, std::string_view program, bool everyPlace,
                         std::ostream& out);
// An error or a warning: the exit code says so. Notes alone are no reason to fail a build.
bool FoundProblems(const Report& report);

// "line 5" or "lines 5, 9-12, 30", and "and 7 more" for lines the set did not keep.
std::string LinesPhrase(const LineSet& lines);
// "1 item", "3 items".
std::string Counted(int count, std::string_view noun);

}  // namespace authoring
