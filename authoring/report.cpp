// authoring/report.cpp: ordering and the wording of counts.
#include "authoring/report.h"

#include <algorithm>
#include <iterator>

namespace authoring {

namespace {
constexpr std::string_view SeverityNames[] = {"error", "warning", "note"};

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
        AddFinding(into, from.files[finding.fileOrder], finding.line, finding.column,
                   finding.severity, finding.message);
    }
    for (int severity = 0; severity < 3; ++severity) {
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

void PrintFindings(const Report& report, std::string_view program, std::ostream& out) {
    std::vector<const Finding*> sorted;
    std::transform(report.findings.begin(), report.findings.end(), std::back_inserter(sorted),
                   [](const Finding& finding) { return &finding; });
    std::sort(sorted.begin(), sorted.end(), [](const Finding* a, const Finding* b) {
        if (a->fileOrder != b->fileOrder) return a->fileOrder < b->fileOrder;
        if (a->line != b->line) return a->line < b->line;
        if (a->column != b->column) return a->column < b->column;
        return a->sequence < b->sequence;
    });
    for (const Finding* finding : sorted) {
        out << Printable(report.files[finding->fileOrder]) << ':' << finding->line << ':';
        if (finding->column > 0) out << finding->column << ':';
        out << ' ' << SeverityNames[static_cast<int>(finding->severity)] << ": "
            << Printable(finding->message) << '\n';
    }
    const int unlisted = report.unlisted[0] + report.unlisted[1] + report.unlisted[2];
    if (unlisted > 0) {
        out << program << ": " << Counted(unlisted, "more finding")
            << " not listed; fix those above and check again\n";
    }
}

void PrintReport(const Report& report, std::string_view program, std::ostream& out) {
    PrintFindings(report, program, out);
    out << program << ": " << CountsPhrase(report);
    if (report.filesRead > 0) out << " in " << Counted(report.filesRead, "file");
    out << '\n';
}

bool FoundProblems(const Report& report) {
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

std::string Counted(int count, std::string_view noun) {
    std::string phrase = std::to_string(count) + " " + std::string(noun);
    if (count != 1) phrase += "s";
    return phrase;
}

}  // namespace authoring
