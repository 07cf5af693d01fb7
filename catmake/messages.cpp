// catmake/messages.cpp: the replacement messages.
#include "catmake/messages.h"

#include <cstdint>
#include <string>

#include "authoring/text.h"
#include "authoring/utf8.h"
#include "catmake/cp437.h"

namespace catmake {

void ReportReplacements(const SourceFile& file, Messages& messages) {
    for (const Replacement& replacement : FindReplacements(file.text)) {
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

}  // namespace catmake
