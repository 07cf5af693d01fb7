// catmake/messages.cpp: the replacement messages, and what an include line says of the file
// it read.
#include "catmake/messages.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "authoring/text.h"
#include "authoring/utf8.h"
#include "catmake/cp437.h"
#include "catmake/markdown.h"

namespace catmake {

namespace {
// The text of a Markdown file with its include lines left empty: such a line shows the file it
// names, never itself, so its characters are written nowhere. Every other line keeps its
// place, so each character is found where it stands. Included plain text shows its include
// lines as written: only Markdown has them.
std::vector<Replacement> FindShownReplacements(const SourceFile& file) {
    if (!IsMarkdownName(file.path)) return FindReplacements(file.text);
    const int lines = static_cast<int>(file.lineStarts.size());
    int first = 1;
    while (first <= lines && !IncludePath(file.Line(first))) ++first;
    if (first > lines) return FindReplacements(file.text);  // nothing to leave out
    std::string shown;
    for (int k = 1; k <= lines; ++k) {
        if (k < first || !IncludePath(file.Line(k))) shown += file.Line(k);
        shown += '\n';
    }
    return FindReplacements(shown);
}
}  // namespace

void ReportReplacements(const SourceFile& file, Messages& messages) {
    for (const Replacement& replacement : FindShownReplacements(file)) {
        std::string text;
        if (replacement.malformed) {
            const auto byte = static_cast<std::uint32_t>(replacement.character) & 0xFF;
            text = "byte " + authoring::Hexadecimal(byte, 2) +
                   "h is no UTF-8 (is the file in another encoding, such as Latin-1?): ";
        } else {
            text = "the character " + authoring::EncodeUtf8(replacement.character) + " (" + "U+" +
                   authoring::Hexadecimal(static_cast<std::uint32_t>(replacement.character), 4) +
                   ") is not in code page 437: ";
        }
        if (replacement.written.empty()) {
            text += "left out";
        } else if (replacement.written == " ") {
            text += "written as a space instead";  // "as   instead" reads as a slip
        } else {
            const std::string glyphs = authoring::Quoted(replacement.written);  // in quotes
            text += "written as " + glyphs.substr(1, glyphs.size() - 2) + " instead";
        }
        if (replacement.count > 1) {
            text += ", here and " + authoring::Counted(replacement.count - 1, "more time");
        }
        AddFinding(messages, file.path, replacement.line, replacement.column, Severity::Warning,
                   std::move(text));
    }
}

void ReportReading(const SourceFile& included, std::string_view from, int line,
                   Messages& messages) {
    if (included.ignoredBytes == 0) return;
    const auto count = static_cast<int>(
        std::min<std::size_t>(included.ignoredBytes, std::numeric_limits<int>::max()));
    AddFinding(messages, from, line, 1, Severity::Warning,
               "the included file " + authoring::QuotedRaw(included.path) + " has " +
                   authoring::Counted(count, "byte") +
                   " after its compressed data: ignored, as gzip does");
}

}  // namespace catmake
