// catmake/cp437.cpp: UTF-8 to code page 437 through the browser's own glyph table, with a
// table of near forms for what the code page lacks and utf8proc's decompositions for the rest.
#include "catmake/cp437.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <unordered_map>
#include <utility>

#include "authoring/utf8.h"
#include "platform/glyphs.h"

namespace catmake {

namespace {

using authoring::Decoded;
using authoring::DecodeUtf8At;

// The reverse of GlyphTable for 80h-FFh, sorted by character. 20h-7Eh show as themselves and
// need no table; 00h-1Fh and 7Fh are never written.
struct GlyphByte {
    char32_t character = 0;
    unsigned char byte = 0;
};
constexpr std::size_t HighByteCount = 0x80;

constexpr std::array<GlyphByte, HighByteCount> SortedHighGlyphs() {
    std::array<GlyphByte, HighByteCount> table{};
    for (std::size_t k = 0; k < HighByteCount; ++k) {
        const auto byte = static_cast<unsigned char>(0x80 + k);
        table[k] = {DecodeUtf8At(platform::GlyphTable[byte], 0).character, byte};
    }
    std::sort(table.begin(), table.end(),
              [](GlyphByte a, GlyphByte b) { return a.character < b.character; });
    return table;
}
constexpr std::array<GlyphByte, HighByteCount> HighGlyphs = SortedHighGlyphs();

// ByteFor trusts the table: every glyph one whole character, 20h-7Eh as ASCII, 80h-FFh
// outside it and no two alike.
constexpr bool GlyphTableIsReversible() {
    for (std::size_t byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) continue;
        const std::string_view glyph = platform::GlyphTable[byte];
        const Decoded decoded = DecodeUtf8At(glyph, 0);
        if (decoded.malformed || decoded.length != glyph.size()) return false;
        if ((byte < 0x80) != (decoded.character == byte)) return false;
    }
    return std::adjacent_find(HighGlyphs.begin(), HighGlyphs.end(), [](GlyphByte a, GlyphByte b) {
               return a.character == b.character;
           }) == HighGlyphs.end();
}
static_assert(GlyphTableIsReversible());

// The forms that decomposition does not find, or finds worse. Rows by code point. The glyphs
// of 00h-1Fh and 7Fh are here because their bytes are never written: each gets the plain
// characters that read the same in text (arrows as ASCII arrows, card suits as the letters
// bridge writes them with, bullets as the bullets the code page has).
struct NearForm {
    char32_t character;
    std::string_view written;
};
// clang-format off
constexpr NearForm NearForms[] = {
    {0x0009, " "}, {0x000A, " "}, {0x000C, ""}, {0x000D, " "},  // callers lay these out
    {0x0085, " "},                                               // NEXT LINE, likewise
    {0x00A6, "|"}, {0x00A7, "Sec."}, {0x00A8, "\""}, {0x00A9, "(c)"}, {0x00AE, "(R)"},
    {0x00AF, "-"},
    {0x00B4, "'"},  // the acute accent alone, used as an apostrophe
    {0x00B6, "P"}, {0x00B8, ","},
    // Letters of their own that decomposition leaves alone.
    {0x00D0, "D"}, {0x00D7, "x"}, {0x00D8, "O"}, {0x00DE, "Th"},
    {0x00F0, "d"}, {0x00F8, "o"}, {0x00FE, "th"},
    {0x0110, "D"}, {0x0111, "d"}, {0x0126, "H"}, {0x0127, "h"}, {0x0131, "i"},
    {0x0141, "L"}, {0x0142, "l"}, {0x0152, "OE"}, {0x0153, "oe"}, {0x0166, "T"}, {0x0167, "t"},
    {0x02BC, "'"}, {0x02C6, "^"}, {0x02DC, "~"},
    {0x03B2, "\xE1"}, {0x03BC, "\xE6"},  // beta and mu: the code page's ß and µ serve both
    {0x2007, " "},
    {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"}, {0x2013, "-"}, {0x2014, "-"}, {0x2015, "-"},
    {0x2017, "_"}, {0x2018, "'"}, {0x2019, "'"}, {0x201A, "'"}, {0x201B, "'"},
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""},
    {0x2022, "\xF9"}, {0x2023, ">"}, {0x2026, "..."},
    {0x2028, " "}, {0x2029, " "},  // LINE and PARAGRAPH SEPARATOR, like LF
    {0x202F, " "}, {0x2032, "'"}, {0x2033, "\""}, {0x2039, "<"}, {0x203A, ">"},
    {0x2043, "-"}, {0x2044, "/"}, {0x20AC, "EUR"}, {0x2122, "(TM)"},
    {0x2190, "<-"}, {0x2191, "^"}, {0x2192, "->"}, {0x2193, "v"}, {0x2194, "<->"},
    {0x2195, "^v"}, {0x21A8, "^v"},
    {0x21D0, "<="}, {0x21D2, "=>"}, {0x21D4, "<=>"},
    {0x2212, "-"}, {0x221F, "L"}, {0x2302, "^"},
    {0x25AC, "\xDC"},  // the low bar of 16h: the lower half block
    {0x25B2, "^"}, {0x25BA, ">"}, {0x25BC, "v"}, {0x25C4, "<"},
    {0x25CB, "o"}, {0x25D8, "\xDB"}, {0x25D9, "\xDB"},  // inverse bullets: the block they cut
    {0x25E6, "o"},
    {0x263A, ":)"}, {0x263B, ":)"}, {0x263C, "*"},
    {0x2640, "(f)"}, {0x2642, "(m)"},
    {0x2660, "S"}, {0x2663, "C"}, {0x2665, "H"}, {0x2666, "D"},
    {0x266A, "*"}, {0x266B, "*"},
};
// clang-format on

constexpr bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

constexpr bool IsPlain(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char byte) { return IsControl(static_cast<unsigned char>(byte)); });
}

constexpr bool NearFormsAreSortedAndPlain() {
    return std::all_of(std::begin(NearForms), std::end(NearForms),
                       [](const NearForm& form) { return IsPlain(form.written); }) &&
           std::is_sorted(std::begin(NearForms), std::end(NearForms),
                          [](NearForm a, NearForm b) { return a.character < b.character; });
}
static_assert(NearFormsAreSortedAndPlain());

const NearForm* NearFormOf(char32_t c) {
    const NearForm* found =
        std::lower_bound(std::begin(NearForms), std::end(NearForms), c,
                         [](const NearForm& form, char32_t key) { return form.character < key; });
    return found != std::end(NearForms) && found->character == c ? found : nullptr;
}

constexpr int MaxDepth = 3;    // decompositions are complete already; this only stops a loop
constexpr int MaxPieces = 32;  // U+FDFA, the longest decomposition, has 18
constexpr char32_t LastCodePoint = 0x10FFFF;

struct Pieces {
    std::array<utf8proc_int32_t, MaxPieces> codes{};
    std::size_t count = 0;
};

// c's canonical (NFD) or compatibility (NFKD) decomposition, or no pieces when it fails.
Pieces Decompose(char32_t c, bool compatibility) {
    Pieces pieces;
    int boundClass = 0;
    const auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | (compatibility ? UTF8PROC_COMPAT : 0));
    const utf8proc_ssize_t count = utf8proc_decompose_char(
        static_cast<utf8proc_int32_t>(c), pieces.codes.data(), MaxPieces, options, &boundClass);
    if (count > 0 && count <= MaxPieces) pieces.count = static_cast<std::size_t>(count);
    return pieces;
}

// base with mark on it as one character, or 0 when Unicode has none.
char32_t Composed(char32_t base, char32_t mark) {
    std::array<utf8proc_int32_t, 2> pair = {static_cast<utf8proc_int32_t>(base),
                                            static_cast<utf8proc_int32_t>(mark)};
    return utf8proc_normalize_utf32(pair.data(), 2, UTF8PROC_COMPOSE) == 1
               ? static_cast<char32_t>(pair[0])
               : 0;
}

bool IsMark(char32_t c) {
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    const bool skinTone = c >= 0x1F3FB && c <= 0x1F3FF;  // colours the emoji before it
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
           category == UTF8PROC_CATEGORY_ME || skinTone;
}

bool AppendNearest(std::string& written, char32_t c, int depth);

// A base character and the marks on it. One mark may stay when the letter with it is in the
// code page, so "ǖ" keeps its "ü" and Vietnamese "ệ" its "ê"; the other marks go.
bool AppendCluster(std::string& written, char32_t base, std::span<const utf8proc_int32_t> marks,
                   int depth) {
    for (const utf8proc_int32_t mark : marks) {
        const unsigned char byte = ByteFor(Composed(base, static_cast<char32_t>(mark)));
        if (byte != 0) {
            written += static_cast<char>(byte);
            return true;
        }
    }
    return AppendNearest(written, base, depth + 1);
}

// Each piece of a decomposition in turn, a piece without a form as "?". Where some pieces have
// none and the others only spaces or marks, the decomposition is no help and the character is
// one "?": U+FDFA, a phrase in Arabic, is then one "?" rather than a row of them with gaps.
bool AppendPieces(std::string& written, const Pieces& pieces, int depth) {
    const std::size_t start = written.size();
    bool missing = false;
    bool visible = false;
    for (std::size_t at = 0; at < pieces.count;) {
        std::size_t end = at + 1;
        while (end < pieces.count && IsMark(static_cast<char32_t>(pieces.codes[end]))) ++end;
        const std::size_t before = written.size();
        const std::span<const utf8proc_int32_t> marks(pieces.codes.data() + at + 1, end - at - 1);
        if (AppendCluster(written, static_cast<char32_t>(pieces.codes[at]), marks, depth)) {
            visible = visible || written.find_first_not_of(' ', before) != std::string::npos;
        } else {
            written += '?';
            missing = true;
        }
        at = end;
    }
    if (missing && !visible) written.resize(start);
    return !missing || visible;
}

bool AppendDecomposition(std::string& written, char32_t c, int depth) {
    for (const bool compatibility : {false, true}) {
        const Pieces pieces = Decompose(c, compatibility);
        if (pieces.count == 0 ||
            (pieces.count == 1 && static_cast<char32_t>(pieces.codes[0]) == c)) {
            continue;
        }
        return AppendPieces(written, pieces, depth);
    }
    return false;
}

// Appends c's byte or its nearest form; false, having appended nothing, when it has none.
// Marks and invisible characters have an empty form: the letter before them is written.
bool AppendNearest(std::string& written, char32_t c, int depth) {
    if (const unsigned char byte = ByteFor(c); byte != 0) {
        written += static_cast<char>(byte);
        return true;
    }
    if (const NearForm* form = NearFormOf(c)) {
        written += form->written;
        return true;
    }
    if (c > LastCodePoint || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (IsMark(c) || utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable) {
        return true;
    }
    return depth < MaxDepth && AppendDecomposition(written, c, depth);
}

// The length of the run from at that is written byte for byte: 20h-7Eh.
std::size_t PlainRunLength(std::string_view text, std::size_t at) {
    const auto end =
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), [](char byte) {
            const auto code = static_cast<unsigned char>(byte);
            return code >= 0x7F || IsControl(code);
        });
    return static_cast<std::size_t>(end - text.begin()) - at;
}

bool IsWrittenAsItself(const Decoded& decoded) {
    return !decoded.malformed && ByteFor(decoded.character) != 0;
}

// FindReplacements' list and, for each entry, where it is; malformed bytes are keyed past
// the last code point so that they stay apart from the characters.
struct Findings {
    std::vector<Replacement> list;
    std::unordered_map<char32_t, std::size_t> entryOf;
};

void NoteReplacement(Findings& findings, const Decoded& decoded, int line, int column) {
    const char32_t key =
        decoded.malformed ? LastCodePoint + 1 + decoded.character : decoded.character;
    const auto [place, isNew] = findings.entryOf.try_emplace(key, findings.list.size());
    if (isNew) {
        findings.list.push_back({decoded.character, decoded.malformed, line, column, 0,
                                 decoded.malformed ? "?" : ReplacementFor(decoded.character)});
    }
    ++findings.list[place->second].count;
}

}  // namespace

unsigned char ByteFor(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<unsigned char>(c);
    if (c < 0x80) return 0;
    const auto found = std::lower_bound(
        HighGlyphs.begin(), HighGlyphs.end(), c,
        [](const GlyphByte& glyph, char32_t key) { return glyph.character < key; });
    return found != HighGlyphs.end() && found->character == c ? found->byte : 0;
}

std::string ReplacementFor(char32_t c) {
    std::string written;
    if (!AppendNearest(written, c, 0)) written += '?';  // AppendNearest left it empty
    return written;
}

std::string ToCp437(std::string_view utf8) {
    std::string written;
    written.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        if (const std::size_t plain = PlainRunLength(utf8, at); plain > 0) {
            written.append(utf8.substr(at, plain));
            at += plain;
            continue;
        }
        const Decoded decoded = DecodeUtf8At(utf8, at);
        if (decoded.malformed || !AppendNearest(written, decoded.character, 0)) written += '?';
        at += decoded.length;
    }
    return written;
}

std::vector<Replacement> FindReplacements(std::string_view utf8) {
    Findings findings;
    int line = 1;
    int column = 1;
    for (std::size_t at = 0; at < utf8.size();) {
        if (const std::size_t plain = PlainRunLength(utf8, at); plain > 0) {
            column += static_cast<int>(plain);
            at += plain;
        } else if (utf8[at] == '\n' || utf8[at] == '\r') {
            at += utf8.substr(at, 2) == "\r\n" ? 2 : 1;
            ++line;
            column = 1;
        } else {
            const Decoded decoded = DecodeUtf8At(utf8, at);
            // Tabs and form feeds are the layout's: stops, and a page break as a line end.
            const bool layout =
                !decoded.malformed && (decoded.character == '\t' || decoded.character == '\f');
            if (!layout && !IsWrittenAsItself(decoded)) {
                NoteReplacement(findings, decoded, line, column);
            }
            ++column;
            at += decoded.length;
        }
    }
    return std::move(findings.list);
}

}  // namespace catmake
