// authoring/report.cpp: ordering and the wording of counts.
#include "authoring/report.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace authoring {

namespace {
// Collects findings in a bounded Report and prints them sorted. Adding gives each finding the
// index of its file and a sequence number; sorting uses both, so files come out in the order they
// were first named, not by the alphabet. Past FindingCapacity only a count per severity grows, and
// the totals add it in. The ranked print folds findings of one kind with MessageKind and a
// LineSet. The names here stand in the order of the enum Severity, whose value indexes them.
constexpr std::string_view SeverityNames[] = {"error", "warning", "note"};

// A new name goes at the end of files, so indexes given out earlier stay good.
int FileOrder(Report& report, std::string_view file) {
    const auto known = std::find(report.files.begin(), report.files.end(), file);
    if (known != report.files.end()) return static_cast<int>(known - report.files.begin());
    report.files.emplace_back(file);
    return static_cast<int>(report.files.size()) - 1;
}
}  // namespace

void NameFile(Report& report, std::string_view file) { FileOrder(report, file); }

void AddFinding(Report& report, std::string_view file, int line, Severity severity,
                std::string message) {
    AddFinding(report, file, line, 0, severity, std::move(message));
}

void AddFinding(Report& report, std::string_view file, int line, int column, Severity severity,
                std::string message) {
    // A finding past the capacity does not give its file a place in files either.
    if (report.findings.size() >= static_cast<std::size_t>(FindingCapacity)) {
        CountUp(report.unlisted[static_cast<int>(severity)]);
        return;
    }
    Finding finding;
    finding.fileOrder = FileOrder(report, file);
    finding.line = line;
    finding.column = column;
    finding.sequence = static_cast<int>(report.findings.size());
    finding.severity = severity;
    finding.message = std::move(message);
    report.findings.push_back(std::move(finding));
}

void MergeFindings(Report& into, const Report& from) {
    for (const Finding& finding : from.findings) {
        // fileOrder indexes from.files, so the finding goes over by file name and gets a new index
        // in into. The capacity of into holds here too.
        AddFinding(into, from.files[finding.fileOrder], finding.line, finding.column,
                   finding.severity, finding.message);
    }
    for (int severity = 0; severity < 3; ++severity) {
        // Summed in the wider type, then cut to the largest int, as two full counters would
        // overflow an int.
        const long long sum =
            static_cast<long long>(into.unlisted[severity]) + from.unlisted[severity];
        into.unlisted[severity] =
            static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
    }
}

int Count(const Report& report, Severity severity) {
    const auto listed =
        std::count_if(report.findings.begin(), report.findings.end(),
                      [severity](const Finding& finding) { return finding.severity == severity; });
    return static_cast<int>(listed) + report.unlisted[static_cast<int>(severity)];
}

std::string CountsPhrase(const Report& report) {
    return Counted(Count(report, Severity::Error), "error") + ", " +
           Counted(Count(report, Severity::Warning), "warning") + ", " +
           Counted(Count(report, Severity::Note), "note");
}

namespace {

// The findings by file, line and column, and in the order they were made at one place.
std::vector<const Finding*> SortedFindings(const Report& report) {
    // Pointers into report.findings, good only while no finding is added to the report.
    std::vector<const Finding*> sorted;
    std::transform(report.findings.begin(), report.findings.end(), std::back_inserter(sorted),
                   [](const Finding& finding) { return &finding; });
    std::sort(sorted.begin(), sorted.end(), [](const Finding* a, const Finding* b) {
        if (a->fileOrder != b->fileOrder) return a->fileOrder < b->fileOrder;
        if (a->line != b->line) return a->line < b->line;
        if (a->column != b->column) return a->column < b->column;
        // std::sort does not keep equal elements in order, so the sequence decides the last tie.
        return a->sequence < b->sequence;
    });
    return sorted;
}

void PrintFinding(const Report& report, const Finding& finding, std::string_view more,
                  std::ostream& out) {
    out << Printable(report.files[finding.fileOrder]) << ':' << finding.line << ':';
    if (finding.column > 0) out << finding.column << ':';
    out << ' ' << SeverityNames[static_cast<int>(finding.severity)] << ": "
        << Printable(finding.message) << more << '\n';
}

void PrintUnlisted(const Report& report, std::string_view program, std::ostream& out) {
    const int unlisted = report.unlisted[0] + report.unlisted[1] + report.unlisted[2];
    if (unlisted > 0) {
        out << program << ": " << Counted(unlisted, "more finding")
            << " not listed; fix those above and check again\n";
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void PrintFindings(const Report& report, std::string_view program, std::ostream& out) {
    for (const Finding* finding : SortedFindings(report)) PrintFinding(report, *finding, "", out);
    PrintUnlisted(report, program, out);
}

std::string MessageKind(std::string_view message) {
    std::string kind;
    kind.reserve(message.size());
    for (std::size_t at = 0; at < message.size();) {
        const char c = message[at];
        if (c == '"') {
            const std::size_t end = message.find('"', at + 1);
            if (end == std::string_view::npos) break;  // the rest is one quoted text
            kind += "\"\"";
            at = end + 1;
        } else if (IsDigit(c)) {
            // 3,250 and 1.5 are one number
            while (at < message.size() && (IsDigit(message[at]) ||
                                           ((message[at] == ',' || message[at] == '.') &&
                                            at + 1 < message.size() && IsDigit(message[at + 1])))) {
                ++at;
            }
            kind += '#';
        } else {
            kind += c;
            ++at;
        }
    }
    return kind;
}

void PrintRankedFindings(const Report& report, std::string_view program, bool everyPlace,
                         std::ostream& out) {
    const std::vector<const Finding*> sorted = SortedFindings(report);
    for (const Finding* finding : sorted) {
        if (finding->severity == Severity::Error) PrintFinding(report, *finding, "", out);
    }
    // The first finding of each kind in each file, and the lines of the others.
    struct Fold {
        const Finding* first = nullptr;
        LineSet others;
    };
    // A map keeps its elements in place as it grows, so order can hold pointers to them. order is
    // needed because the map itself sorts by the text of the kind, not by line.
    std::map<std::pair<int, std::string>, Fold> folds;
    std::vector<Fold*> order;
    for (const Finding* finding : sorted) {
        if (finding->severity == Severity::Error) continue;
        if (everyPlace) {
            PrintFinding(report, *finding, "", out);
            continue;
        }
        // The severity is part of the key, so a warning and a note of like wording stay apart.
        const std::string kind = std::string(SeverityNames[static_cast<int>(finding->severity)]) +
                                 ": " + MessageKind(finding->message);
        Fold& fold = folds[{finding->fileOrder, kind}];
        if (fold.first == nullptr) {
            fold.first = finding;
            order.push_back(&fold);
        } else {
            // The findings come sorted, which gives the LineSet the rising lines it needs.
            fold.others.Add(finding->line);
        }
    }
    // order is empty when everyPlace is set, as those findings are out already.
    for (const Fold* fold : order) {
        const std::string more = fold->others.Empty()
                                     ? ""
                                     : " (and " + std::to_string(fold->others.count) +
                                           " more like it: " + LinesPhrase(fold->others) + ")";
        PrintFinding(report, *fold->first, more, out);
    }
    PrintUnlisted(report, program, out);
}

void PrintReport(const Report& report, std::string_view program, std::ostream& out) {
    PrintFindings(report, program, out);
    out << program << ": " << CountsPhrase(report);
    if (report.filesRead > 0) out << " in " << Counted(report.filesRead, "file");
    out << '\n';
}

bool FoundProblems(const Report& report) {
    // Count takes in the unlisted ones, so an error past the capacity is still a problem found.
    return Count(report, Severity::Error) + Count(report, Severity::Warning) > 0;
}

void LineSet::Add(int line) {
    CountUp(count);
    if (!ranges.empty() && line - 1 == ranges.back().last) {
        ranges.back().last = line;
    } else if (ranges.size() < RangeCapacity && (ranges.empty() || ranges.back().last < line)) {
        ranges.push_back({line, line});
    }
}

std::string LinesPhrase(const LineSet& lines) {
    std::string phrase = lines.count == 1 ? "line " : "lines ";
    long long kept = 0;
    for (const LineSet::Range& range : lines.ranges) {
        if (kept > 0) phrase += ", ";
        phrase += std::to_string(range.first);
        if (range.last > range.first) phrase += "-" + std::to_string(range.last);
        kept += static_cast<long long>(range.last) - range.first + 1;
    }
    if (kept < lines.count) phrase += " and " + std::to_string(lines.count - kept) + " more";
    return phrase;
}

// The plural is an s at the very end, so the noun must be one that takes it there: "more finding"
// works.
std::string Counted(int count, std::string_view noun) {
    std::string phrase = std::to_string(count) + " " + std::string(noun);
    if (count != 1) phrase += "s";
    return phrase;
}

}  // namespace authoring
