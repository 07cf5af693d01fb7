// catmake/messages.cpp: the replacement messages, one a kind and file, and what an include
// line says of the file it read.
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
#include "catmake/transliterate.h"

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

// "U+0301 (COMBINING ACUTE ACCENT)": for what shows as nothing, or as "?".
std::string CodeAndName(std::string_view utf8) {
    const char32_t c = authoring::DecodeUtf8At(utf8, 0).character;
    std::string text = "U+" + authoring::Hexadecimal(static_cast<std::uint32_t>(c), 4);
    if (const std::string name = CharacterName(c); !name.empty()) text += " (" + name + ")";
    return text;
}

// "\"안녕\" as \"annyeong\"": the source's characters as they stand, what is written as the
// screen shows it.
std::string AsWritten(const Replacement& replacement) {
    return authoring::QuotedRaw(replacement.first) + " as " +
           authoring::Quoted(replacement.written);
}

// "3,250 Hangul characters": the counts of a long document's characters run to thousands.
std::string CountedCharacters(int count, std::string_view noun) {
    std::string phrase = authoring::Counted(count, noun);
    const std::size_t digits = phrase.find(' ');
    for (std::size_t at = digits; at > 3; at -= 3) phrase.insert(at - 3, 1, ',');
    return phrase;
}

// What the message says of its kind; the count and the first place are the caller's.
std::string KindPhrase(const Replacement& replacement) {
    const int n = replacement.count;
    switch (replacement.kind) {
        case ReplacementKind::Transliterated:
            return CountedCharacters(n, ScriptName(replacement.script) + " character") +
                   " transliterated, the first here: " + AsWritten(replacement);
        case ReplacementKind::NearestLetter:
            return CountedCharacters(n, "letter") +
                   " code page 437 lacks written as the nearest it has, the first here: " +
                   AsWritten(replacement);
        case ReplacementKind::NearSymbol:
            return CountedCharacters(n, "symbol") +
                   " code page 437 lacks written in near forms, the first here: " +
                   AsWritten(replacement);
        case ReplacementKind::Named:
            return CountedCharacters(n, "character") +
                   " without a form in code page 437 written by Unicode name, the first "
                   "here: " +
                   AsWritten(replacement);
        case ReplacementKind::Typographic:
            return CountedCharacters(n, "typographic character") +
                   " written in plain form, the first here: " + AsWritten(replacement);
        case ReplacementKind::Invisible:
            return CountedCharacters(n, "invisible character") +
                   " left out, the first here: " + CodeAndName(replacement.first);
        case ReplacementKind::Mark:
            return CountedCharacters(n, "mark") +
                   " code page 437 cannot put on the letter before left out, the first here: " +
                   CodeAndName(replacement.first);
        case ReplacementKind::Unknown:
            return CountedCharacters(n, "character") +
                   " without a form in code page 437 written as \"?\", the first here: " +
                   CodeAndName(replacement.first);
        case ReplacementKind::Malformed:
            break;
    }
    const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(replacement.first[0]));
    return CountedCharacters(n, "byte") +
           " of no UTF-8 written as \"?\", the first here: " + authoring::Hexadecimal(byte, 2) +
           "h (is the file in another encoding, such as Latin-1?)";
}

}  // namespace

void ReportReplacements(const SourceFile& file, Messages& messages) {
    for (const Replacement& replacement : FindShownReplacements(file)) {
        // Typographic stand-ins and invisible characters show the text as meant.
        const bool asMeant = replacement.kind == ReplacementKind::Typographic ||
                             replacement.kind == ReplacementKind::Invisible;
        AddFinding(messages, file.path, replacement.line, replacement.column,
                   asMeant ? Severity::Note : Severity::Warning, KindPhrase(replacement));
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
