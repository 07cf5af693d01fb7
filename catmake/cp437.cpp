// catmake/cp437.cpp: UTF-8 to code page 437 through the browser's own glyph table, with a
// table of near forms for what the code page lacks, utf8proc's decompositions for letters with
// accents and the like, ICU's transliteration for other scripts and its names for the rest.
#include "catmake/cp437.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <span>
#include <unordered_map>
#include <utility>

#include "authoring/utf8.h"
#include "catmake/transliterate.h"
#include "platform/glyphs.h"

namespace catmake {

namespace {

using authoring::Decoded;
using authoring::DecodeUtf8At;

// DecodeUtf8At for the text of other scripts, a character at a time: well-formed UTF-8 of two
// to four bytes is taken here, in a few instructions; the rest, malformed bytes included, as
// DecodeUtf8At takes it. A page of Hangul or Cyrillic is read twice, by ToCp437 and by
// FindReplacements, and DecodeUtf8At's decoder a byte at a time was the dearest part of both.
inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

[[gnu::always_inline]] inline Decoded DecodeAt(std::string_view text, std::size_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const std::size_t left = text.size() - at;
    const unsigned char lead = bytes[0];
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && IsContinuation(bytes[1])) {
        return {static_cast<char32_t>(((lead & 0x1F) << 6) | (bytes[1] & 0x3F)), 2, false};
    }
    if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && IsContinuation(bytes[1]) &&
        IsContinuation(bytes[2])) {
        const char32_t c = static_cast<char32_t>(((lead & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) |
                                                 (bytes[2] & 0x3F));
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3, false};
    }
    if (lead >= 0xF0 && lead <= 0xF4 && left >= 4 && IsContinuation(bytes[1]) &&
        IsContinuation(bytes[2]) && IsContinuation(bytes[3])) {
        const char32_t c = static_cast<char32_t>(((lead & 0x07) << 18) | ((bytes[1] & 0x3F) << 12) |
                                                 ((bytes[2] & 0x3F) << 6) | (bytes[3] & 0x3F));
        if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4, false};
    }
    return DecodeUtf8At(text, at);
}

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

// ByteFor's answers from 80h to the last glyph (U+25xx), by character: a letter of Cyrillic,
// Greek, Hebrew or Arabic is asked for twice a character, and a table is one look.
constexpr char32_t LastGlyph = HighGlyphs.back().character;
constexpr std::array<unsigned char, LastGlyph + 1 - 0x80> BytesByCharacter = [] {
    std::array<unsigned char, LastGlyph + 1 - 0x80> bytes{};
    for (const GlyphByte& glyph : HighGlyphs) bytes[glyph.character - 0x80] = glyph.byte;
    return bytes;
}();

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
    // Modifier letters that transliterations write for soft signs, hamzas and ayins.
    {0x02B9, "'"}, {0x02BA, "\""}, {0x02BB, "'"}, {0x02BC, "'"}, {0x02BE, "'"}, {0x02BF, "'"},
    {0x02C6, "^"}, {0x02DC, "~"},
    {0x03B2, "\xE1"}, {0x03BC, "\xE6"},  // beta and mu: the code page's ß and µ serve both
    {0x060C, ","}, {0x061B, ";"}, {0x061F, "?"}, {0x06D4, "."},  // Arabic's, likewise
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
    {0x2713, "\xFB"}, {0x2714, "\xFB"}, {0x2717, "x"}, {0x2718, "x"},  // ticks as √, crosses
    // The punctuation of Chinese and Japanese that transliteration leaves as it is.
    {0x3001, ","}, {0x3002, "."}, {0x300C, "\""}, {0x300D, "\""}, {0x300E, "\""},
    {0x300F, "\""}, {0x3010, "["}, {0x3011, "]"}, {0x30FB, "\xFA"},
    {0xFFFD, "?"},  // REPLACEMENT CHARACTER: its name would say less than "?"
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

// The light line of the code page with the arms of a box drawing it lacks: heavy, dashed,
// rounded and half lines, which diagrams draw with, would otherwise stand as names. The name
// says which arms ("BOX DRAWINGS DOWN HEAVY AND RIGHT LIGHT": down and right, so "┌"). 0
// for what is no box drawing.
unsigned char LightBoxByte(char32_t c) {
    if (c < 0x2500 || c > 0x257F) return 0;
    const std::string name = CharacterName(c);
    if (name.find("DIAGONAL") != std::string::npos) {
        if (name.find("CROSS") != std::string::npos) return 'X';
        return name.find("UPPER RIGHT") != std::string::npos ? '/' : '\\';
    }
    constexpr int Up = 1, Down = 2, Left = 4, Right = 8;
    static constexpr std::pair<std::string_view, int> Arms[] = {
        {"UP", Up},       {"DOWN", Down},          {"LEFT", Left},
        {"RIGHT", Right}, {"VERTICAL", Up | Down}, {"HORIZONTAL", Left | Right}};
    int arms = 0;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t end = std::min(name.find(' ', at), name.size());
        const std::string_view word = std::string_view(name).substr(at, end - at);
        const auto* arm = std::find_if(std::begin(Arms), std::end(Arms),
                                       [word](const auto& each) { return each.first == word; });
        if (arm != std::end(Arms)) arms |= arm->second;
        at = end + 1;
    }
    if (arms == Up || arms == Down) arms = Up | Down;  // a half line as a whole one
    if (arms == Left || arms == Right) arms = Left | Right;
    // By arms: up 1, down 2, left 4, right 8.
    static constexpr unsigned char Light[16] = {0, 0,    0,    0xB3, 0,    0xD9, 0xBF, 0xB4,
                                                0, 0xC0, 0xDA, 0xC3, 0xC4, 0xC1, 0xC2, 0xC5};
    return Light[arms];
}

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
    if (const unsigned char byte = LightBoxByte(c); byte != 0) {
        written += static_cast<char>(byte);
        return true;
    }
    if (c >= 0x1F1E6 && c <= 0x1F1FF) {  // regional indicators: a pair of them is a flag, "KR"
        written += static_cast<char>('A' + (c - 0x1F1E6));
        return true;
    }
    if (IsMark(c) || utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable) {
        return true;
    }
    return depth < MaxDepth && AppendDecomposition(written, c, depth);
}

// How AppendForm wrote a character.
enum class Form { Near, Named, Unknown };

// Appends c's byte, its nearest form, its name in brackets or, where it has none, "?".
Form AppendForm(std::string& written, char32_t c) {
    if (AppendNearest(written, c, 0)) return Form::Near;
    if (const std::string name = c <= LastCodePoint ? CharacterName(c) : ""; !name.empty()) {
        written += '[';
        written += name;  // capitals, digits, spaces and hyphens
        written += ']';
        return Form::Named;
    }
    written += '?';
    return Form::Unknown;
}

// Pinyin marks each syllable's tone. Code page 437 has the marks of the second and fourth
// tones on most vowels but none of the first and third, and a syllable that keeps half of
// them reads as another tone, so Han's and the kana's Latin goes without them; "ü" stays, a
// vowel of its own ("nǚ", woman, as "nü", apart from "nu").
void AppendWithoutTone(std::string& written, char32_t c) {
    const Pieces pieces = Decompose(c, false);
    const auto base = pieces.count > 1 ? static_cast<char32_t>(pieces.codes[0]) : 0;
    if (base >= 0x20 && base < 0x7F) {
        const auto marks = std::span(pieces.codes).subspan(1, pieces.count - 1);
        const bool diaeresis = std::find(marks.begin(), marks.end(), 0x0308) != marks.end();
        const unsigned char byte = diaeresis ? ByteFor(Composed(base, 0x0308)) : 0;
        written += static_cast<char>(byte != 0 ? byte : base);
        return;
    }
    AppendForm(written, c);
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

bool IsAsciiWordByte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

// Whether text at `at` begins with a letter or digit, of any script.
bool StartsWord(std::string_view text, std::size_t at) {
    if (at >= text.size()) return false;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return IsAsciiWordByte(byte);
    const Decoded decoded = DecodeAt(text, at);
    const utf8proc_category_t category =
        utf8proc_category(static_cast<utf8proc_int32_t>(decoded.character));
    return !decoded.malformed && category >= UTF8PROC_CATEGORY_LU &&
           category <= UTF8PROC_CATEGORY_NO && !IsMark(decoded.character);
}

// Whether what is written so far ends in a letter or digit: ASCII, or the code page's
// accented letters (80h-A5h).
bool EndsWord(const std::string& written) {
    if (written.empty()) return false;
    const auto byte = static_cast<unsigned char>(written.back());
    return IsAsciiWordByte(byte) || (byte >= 0x80 && byte <= 0xA5);
}

// Where a run of letters of another script ends. A run is of one script, with the marks and
// shared letters in it: ICU transliterates a word at a time, as Hangul's syllables join
// ("안녕" is "annyeong", not "an nyeong"), and a change of script, as from kanji to kana,
// is where a word of Japanese most often ends.
struct Run {
    std::size_t end = 0;
    int script = 0;
    int characters = 0;
};

Run FindRun(std::string_view text, std::size_t at, int script) {
    Run run{at, script, 0};
    while (run.end < text.size() && static_cast<unsigned char>(text[run.end]) >= 0x80) {
        const Decoded decoded = DecodeAt(text, run.end);
        if (decoded.malformed) break;
        if (run.characters > 0) {
            const int next = ScriptOf(decoded.character);
            if (next != script && !TakesScriptBefore(decoded.character, next)) break;
        }
        run.end += decoded.length;
        ++run.characters;
    }
    return run;
}

// Greek letters that code page 437 has (α, Γ, π, Σ, σ, τ, Φ, Θ, Ω, δ, φ, ε) stand alone in
// Latin text as signs: π for 3.14159, α and Σ in formulas, Ω for ohms. There the glyph is
// what the author wrote and its Latin letter would say something else ("p r^2"), so a Greek
// letter alone keeps its glyph or near form (β as ß, as before). Two Greek letters or more
// are a word and read as one: all transliterated, never a mix of glyphs and Latin letters.
bool IsSignAlone(const Run& run) { return run.characters == 1 && IsGreek(run.script); }

// Appends a run's Latin letters, through the code page's forms for the letters with marks
// that transliteration writes.
void AppendLatin(std::string& written, std::string_view latin, bool spaceless) {
    for (std::size_t at = 0; at < latin.size();) {
        if (const std::size_t plain = PlainRunLength(latin, at); plain > 0) {
            written.append(latin, at, plain);
            at += plain;
            continue;
        }
        const Decoded decoded = DecodeAt(latin, at);
        if (decoded.malformed) {
            written += '?';
        } else if (spaceless) {
            AppendWithoutTone(written, decoded.character);
        } else {
            AppendForm(written, decoded.character);
        }
        at += decoded.length;
    }
}

// What each run is written as, by its text: documents say the same words over and over, and
// ICU takes some 1 us a character of Hangul. Looked up by the run's own bytes, so that a word
// seen before costs no copy. Past the capacity the cache starts again rather than grow
// without end.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};
constexpr std::size_t RunCacheCapacity = 1 << 16;
std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> runCache;

// CATMAKE_TRANSLITERATION=off writes a run of another script as one "?" a character, as
// catmake did before it transliterated: the benchmark takes the same run with and without the
// step to tell what the step costs. Nothing else changes, the messages included.
bool TransliterationIsOff() {
    static const bool off = [] {
        const char* value = std::getenv("CATMAKE_TRANSLITERATION");
        return value != nullptr && std::string_view(value) == "off";
    }();
    return off;
}

// Appends a run of another script in Latin letters.
void AppendRun(std::string& written, std::string_view run, const Run& found, bool wordAfter) {
    if (IsSignAlone(found) && AppendNearest(written, DecodeUtf8At(run, 0).character, 0)) return;
    if (TransliterationIsOff()) {
        written.append(static_cast<std::size_t>(found.characters), '?');
        return;
    }
    const bool spaceless = IsWrittenWithoutSpaces(found.script);
    if (spaceless && EndsWord(written)) written += ' ';
    auto cached = runCache.find(run);
    if (cached == runCache.end()) {
        if (runCache.size() >= RunCacheCapacity) runCache.clear();
        std::string latin;
        AppendLatin(latin, Transliterated(run, found.script), spaceless);
        cached = runCache.emplace(std::string(run), std::move(latin)).first;
    }
    written += cached->second;
    if (spaceless && wordAfter && EndsWord(written)) written += ' ';
}

// A character whose byte is written without a look at its script: every one but the Greek.
bool NeedsNoScript(char32_t c) { return c < 0x370 || c >= 0x400; }

// The letter before with mark c on it, where the code page has that letter ("e" and U+0301
// as "é", as text in decomposed form has it); else 0.
char32_t ComposedInCodePage(char32_t before, char32_t mark) {
    if (before == 0 || !IsMark(mark)) return 0;
    const char32_t composed = Composed(before, mark);
    return ByteFor(composed) != 0 ? composed : 0;
}

// Chinese and Japanese write their commas and stops full width, with no space after them:
// their ASCII forms get one where a word follows.
bool IsFullWidthStop(char32_t c) {
    return c == 0x3001 || c == 0x3002 || c == 0xFF01 || c == 0xFF0C || c == 0xFF0E || c == 0xFF1A ||
           c == 0xFF1B || c == 0xFF1F;
}

// The kind of a character outside a run that is not written as itself.
ReplacementKind KindOf(char32_t c, Form form, const std::string& written) {
    if (form == Form::Named) return ReplacementKind::Named;
    if (form == Form::Unknown || written == "?") return ReplacementKind::Unknown;
    if (written.empty()) {
        // A skin tone colours the emoji before it, which is named: only the colour is lost.
        const bool skinTone = c >= 0x1F3FB && c <= 0x1F3FF;
        const bool mark = IsMark(c) && !skinTone &&
                          !utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable;
        return mark ? ReplacementKind::Mark : ReplacementKind::Invisible;
    }
    // Symbols whose stand-ins read the same: arrows, "(c)", "EUR", a minus as "-", ticks.
    const bool standIn = c == 0x00A6 || c == 0x00A9 || c == 0x00AE ||
                         (c >= 0x02B9 && c <= 0x02BF) || c == 0x2044 || c == 0x20AC ||
                         c == 0x2122 || (c >= 0x2190 && c <= 0x21FF) || c == 0x2212 ||
                         c == 0x25E6 || (c >= 0x2713 && c <= 0x2718);
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_PC:
        case UTF8PROC_CATEGORY_PD:
        case UTF8PROC_CATEGORY_PS:
        case UTF8PROC_CATEGORY_PE:
        case UTF8PROC_CATEGORY_PI:
        case UTF8PROC_CATEGORY_PF:
        case UTF8PROC_CATEGORY_PO:
        case UTF8PROC_CATEGORY_SK:
        case UTF8PROC_CATEGORY_CC:  // NEXT LINE, as a space
            return ReplacementKind::Typographic;
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_NL:
            return standIn ? ReplacementKind::Typographic : ReplacementKind::NearestLetter;
        default:
            return standIn ? ReplacementKind::Typographic : ReplacementKind::NearSymbol;
    }
}

// A character's replacement as FindReplacements keeps it for each character it meets.
struct CharacterReplacement {
    ReplacementKind kind = ReplacementKind::Unknown;
    std::string written;
};

// The kinds found so far, each at the index of its first place in the list; the scripts'
// kinds by script, the others by kind.
struct Findings {
    std::vector<Replacement> list;
    std::unordered_map<int, std::size_t> entryOf;
    std::unordered_map<char32_t, CharacterReplacement> characters;
};

// Where a finding of the kind stands; a new kind starts with place, first and written.
Replacement& EntryFor(Findings& findings, ReplacementKind kind, int script, int line, int column,
                      std::string_view first, std::string_view written) {
    const int key =
        kind == ReplacementKind::Transliterated ? 0x100 + script : static_cast<int>(kind);
    const auto [place, isNew] = findings.entryOf.try_emplace(key, findings.list.size());
    if (isNew) {
        findings.list.push_back(
            {kind, script, line, column, 0, std::string(first), std::string(written)});
    }
    return findings.list[place->second];
}

// The first run of a script is shown with what it is written as, cut to this many characters:
// Han and the kana run on to the end of a sentence.
constexpr int ExampleCharacters = 12;

void NoteRun(Findings& findings, std::string_view run, const Run& found, int line, int column) {
    const bool isNew = !findings.entryOf.contains(0x100 + found.script);  // EntryFor's key
    std::string_view first = run;
    std::string written;
    if (isNew) {
        std::size_t cut = 0;
        for (int k = 0; k < ExampleCharacters && cut < run.size(); ++k) {
            cut += DecodeUtf8At(run, cut).length;
        }
        first = run.substr(0, cut);
        Run example = found;
        example.characters = std::min(found.characters, ExampleCharacters);
        AppendRun(written, first, example, false);
    }
    Replacement& entry = EntryFor(findings, ReplacementKind::Transliterated, found.script, line,
                                  column, first, written);
    entry.count += found.characters;
}

void NoteCharacter(Findings& findings, const Decoded& decoded, int line, int column) {
    if (decoded.malformed) {
        const std::string byte(1, static_cast<char>(decoded.character));
        ++EntryFor(findings, ReplacementKind::Malformed, 0, line, column, byte, "?").count;
        return;
    }
    const char32_t c = decoded.character;
    auto [place, isNew] = findings.characters.try_emplace(c);
    if (isNew) {
        const Form form = AppendForm(place->second.written, c);
        place->second.kind = KindOf(c, form, place->second.written);
    }
    const CharacterReplacement& replacement = place->second;
    ++EntryFor(findings, replacement.kind, 0, line, column, authoring::EncodeUtf8(c),
               replacement.written)
          .count;
}

}  // namespace

unsigned char ByteFor(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<unsigned char>(c);
    // Past the last glyph there is none: Hangul, kana and Han need no look.
    if (c < 0x80 || c > LastGlyph) return 0;
    return BytesByCharacter[c - 0x80];
}

std::string ReplacementFor(char32_t c) {
    if (c > LastCodePoint || (c >= 0xD800 && c <= 0xDFFF)) return "?";
    const std::string utf8 = authoring::EncodeUtf8(c);
    return ToCp437(utf8);
}

std::string ToCp437(std::string_view utf8) {
    std::string written;
    written.reserve(utf8.size());
    char32_t previous = 0;  // the character last written as its own byte, if the last written
    for (std::size_t at = 0; at < utf8.size();) {
        if (const std::size_t plain = PlainRunLength(utf8, at); plain > 0) {
            written.append(utf8.substr(at, plain));
            at += plain;
            previous = static_cast<unsigned char>(utf8[at - 1]);
            continue;
        }
        const Decoded decoded = DecodeAt(utf8, at);
        const char32_t c = decoded.character;
        const char32_t before = std::exchange(previous, 0);
        if (decoded.malformed) {
            written += '?';
            at += decoded.length;
            continue;
        }
        if (const unsigned char byte = ByteFor(c); byte != 0 && NeedsNoScript(c)) {
            written += static_cast<char>(byte);
            at += decoded.length;
            previous = c;
            continue;
        }
        if (const char32_t composed = ComposedInCodePage(before, c); composed != 0) {
            written.back() = static_cast<char>(ByteFor(composed));
            at += decoded.length;
            previous = composed;
            continue;
        }
        if (const int script = ScriptOf(c); IsOtherScript(script)) {
            const Run run = FindRun(utf8, at, script);
            AppendRun(written, utf8.substr(at, run.end - at), run, StartsWord(utf8, run.end));
            at = run.end;
            continue;
        }
        AppendForm(written, c);
        at += decoded.length;
        if (IsFullWidthStop(c) && StartsWord(utf8, at)) written += ' ';
    }
    return written;
}

std::vector<Replacement> FindReplacements(std::string_view utf8) {
    Findings findings;
    int line = 1;
    int column = 1;
    char32_t previous = 0;  // as ToCp437 keeps it
    for (std::size_t at = 0; at < utf8.size();) {
        if (const std::size_t plain = PlainRunLength(utf8, at); plain > 0) {
            column += static_cast<int>(plain);
            at += plain;
            previous = static_cast<unsigned char>(utf8[at - 1]);
            continue;
        }
        if (utf8[at] == '\n' || utf8[at] == '\r') {
            previous = 0;
            at += utf8.substr(at, 2) == "\r\n" ? 2 : 1;
            ++line;
            column = 1;
            continue;
        }
        const Decoded decoded = DecodeAt(utf8, at);
        const char32_t c = decoded.character;
        const char32_t before = std::exchange(previous, 0);
        if (!decoded.malformed && ByteFor(c) != 0 && NeedsNoScript(c)) {
            previous = c;
            ++column;
            at += decoded.length;
            continue;
        }
        if (const char32_t composed = ComposedInCodePage(before, c); composed != 0) {
            previous = composed;
            ++column;
            at += decoded.length;
            continue;
        }
        if (!decoded.malformed) {
            if (const int script = NeedsNoScript(c) && ByteFor(c) != 0 ? 0 : ScriptOf(c);
                IsOtherScript(script)) {
                const Run run = FindRun(utf8, at, script);
                const std::string_view text = utf8.substr(at, run.end - at);
                if (!IsSignAlone(run) || ByteFor(c) == 0)
                    NoteRun(findings, text, run, line, column);
                column += run.characters;
                at = run.end;
                continue;
            }
        }
        // Tabs and form feeds are the layout's: stops, and a page break as a line end.
        const bool layout = !decoded.malformed && (c == '\t' || c == '\f');
        if (!layout && (decoded.malformed || ByteFor(c) == 0)) {
            NoteCharacter(findings, decoded, line, column);
        }
        ++column;
        at += decoded.length;
    }
    return std::move(findings.list);
}

}  // namespace catmake
