// catcheck/report.cpp: ordering, wording of counts and quoting.
#include "catcheck/report.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal/glyphs.h"
#include "platform/text.h"

namespace catcheck {

namespace {
constexpr std::string_view SeverityNames[] = {"error", "warning", "note"};

int FileOrder(Report& report, std::string_view file) {
    const auto known = std::find(report.files.begin(), report.files.end(), file);
    if (known != report.files.end()) return static_cast<int>(known - report.files.begin());
    report.files.emplace_back(file);
    return static_cast<int>(report.files.size()) - 1;
}

int CountOf(const Report& report, Severity severity) {
    return static_cast<int>(
        std::count_if(report.findings.begin(), report.findings.end(),
                      [severity](const Finding& finding) { return finding.severity == severity; }));
}

// A control byte would steer the terminal or the editor that shows the output.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendEscape(std::string& to, unsigned char byte) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    to += escape;
}
}  // namespace

void NameFile(Report& report, std::string_view file) { FileOrder(report, file); }

void AddFinding(Report& report, std::string_view file, int line, Severity severity,
                std::string message) {
    Finding finding;
    finding.fileOrder = FileOrder(report, file);
    finding.line = line;
    finding.sequence = static_cast<int>(report.findings.size());
    finding.severity = severity;
    finding.message = std::move(message);
    report.findings.push_back(std::move(finding));
}

void PrintReport(const Report& report, std::ostream& out) {
    std::vector<const Finding*> sorted;
    for (const Finding& finding : report.findings) sorted.push_back(&finding);
    std::sort(sorted.begin(), sorted.end(), [](const Finding* a, const Finding* b) {
        if (a->fileOrder != b->fileOrder) return a->fileOrder < b->fileOrder;
        if (a->line != b->line) return a->line < b->line;
        return a->sequence < b->sequence;
    });
    for (const Finding* finding : sorted) {
        out << report.files[finding->fileOrder] << ':' << finding->line << ": "
            << SeverityNames[static_cast<int>(finding->severity)] << ": " << finding->message
            << '\n';
    }
    out << "catcheck: " << Counted(CountOf(report, Severity::Error), "error") << ", "
        << Counted(CountOf(report, Severity::Warning), "warning") << ", "
        << Counted(CountOf(report, Severity::Note), "note") << " in "
        << Counted(report.filesRead, "file") << '\n';
}

bool FoundProblems(const Report& report) {
    return CountOf(report, Severity::Error) + CountOf(report, Severity::Warning) > 0;
}

namespace {
// Controls as escapes; every other byte as its glyph, or as it stands.
std::string QuotedWith(std::string_view text, bool asGlyphs) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(byte)) {
            AppendEscape(quoted, byte);
        } else if (asGlyphs) {
            quoted += platform::GlyphTable[byte];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}
}  // namespace

std::string Quoted(std::string_view text) { return QuotedWith(text, true); }

std::string QuotedRaw(std::string_view text) { return QuotedWith(text, false); }

std::string LinesPhrase(const std::vector<int>& lines) {
    std::string phrase = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t last = i;
        while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1) ++last;
        if (i > 0) phrase += ", ";
        phrase += std::to_string(lines[i]);
        if (last > i) phrase += "-" + std::to_string(lines[last]);
        i = last + 1;
    }
    return phrase;
}

std::string CharactersPhrase(std::size_t length) {
    constexpr auto Capacity = static_cast<std::size_t>(platform::TextCapacity);
    return length >= Capacity ? "at least " + std::to_string(Capacity) : std::to_string(length);
}

std::string Counted(int count, std::string_view noun) {
    std::string phrase = std::to_string(count) + " " + std::string(noun);
    if (count != 1) phrase += "s";
    return phrase;
}

}  // namespace catcheck
