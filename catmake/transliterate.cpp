// catmake/transliterate.cpp: ICU's scripts, transliterators and character names for cp437.cpp,
// and Han through the readings ICU's Han-Latin gave as catmake was built.
#include "catmake/transliterate.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "authoring/utf8.h"
#include "catmake/han_readings.h"  // made as catmake is built: make_han_readings.cpp

namespace catmake {

namespace {

// Any-Latin takes Cyrillic by ISO 9 and Greek by its classical scheme, both of which write
// their letters with marks code page 437 lacks: "Щука" would be "Ŝuka", then "Suka". The BGN
// schemes spell those sounds in plain letters ("Shchuka", "Elliniká"), so they go first: for
// Ukrainian's own letters, for the Russian alphabet (Ukrainian words in it read well enough),
// and for Greek. Every other script, and Cyrillic letters of other languages, is Any-Latin's.
// The leading Any-Null keeps the first filter to its own step rather than to the whole; the
// closing NFC puts the marks ICU writes apart back on their letters, where the code page may
// have the letter with the mark ("Elliniká").
constexpr char TransliteratorId[] =
    "Any-Null;"
    "[\\u0404\\u0406\\u0407\\u0490\\u0454\\u0456\\u0457\\u0491] Ukrainian-Latin/BGN;"
    "[\\u0401\\u0410-\\u044F\\u0451] Russian-Latin/BGN;"
    "Greek-Latin/BGN;"
    "Any-Latin;"
    "Any-NFC";

// ICU builds the transliterator from rule tables when first asked, some 20 ms: one serves
// the whole run. Han never reaches it: compiling Han-Latin's rules would take 160 ms more.
struct TransliterationState {
    bool tried = false;
    std::unique_ptr<icu::Transliterator> transliterator;  // null where ICU could not make it
};
TransliterationState state;

icu::Transliterator* TheTransliterator() {
    if (!state.tried) {
        state.tried = true;
        UErrorCode status = U_ZERO_ERROR;
        state.transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString(TransliteratorId, -1, US_INV), UTRANS_FORWARD, status));
        if (U_FAILURE(status)) state.transliterator.reset();
    }
    return state.transliterator.get();
}

// Han from the table of readings taken from Han-Latin, a syllable a character and a space
// between them, as Han-Latin writes them; a character without a reading as it stands.
std::string HanTransliterated(std::string_view utf8) {
    std::string latin;
    for (std::size_t at = 0; at < utf8.size();) {
        const authoring::Decoded decoded = authoring::DecodeUtf8At(utf8, at);
        const auto* found = std::lower_bound(
            std::begin(han::Readings), std::end(han::Readings), decoded.character,
            [](const han::Reading& reading, char32_t c) { return reading.character < c; });
        if (found != std::end(han::Readings) && found->character == decoded.character) {
            if (!latin.empty() && latin.back() != ' ') latin += ' ';
            latin += han::Syllables[found->syllable];
        } else {
            latin.append(utf8.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return latin;
}

}  // namespace

int ScriptOf(char32_t c) {
    // Every character of a run is asked for twice, by the text and by its messages: the
    // answers for the Basic Multilingual Plane are kept as they come (0 is yet to be asked,
    // else the script's code plus one; ICU has under 255 of them).
    static std::array<unsigned char, 0x10000> known{};
    if (c < known.size() && known[c] != 0) return known[c] - 1;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode found = uscript_getScript(static_cast<UChar32>(c), &status);
    const int script = U_SUCCESS(status) ? found : USCRIPT_UNKNOWN;
    if (c < known.size() && script < 0xFF) known[c] = static_cast<unsigned char>(script + 1);
    return script;
}

bool IsOtherScript(int script) {
    return script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED &&
           script != USCRIPT_UNKNOWN;
}

bool TakesScriptBefore(char32_t c, int script) {
    if (script == USCRIPT_INHERITED) return true;
    if (script != USCRIPT_COMMON) return false;
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    const bool voicing = c >= 0x3099 && c <= 0x309C;  // the kana's voiced sound marks
    return (mask & (U_GC_LM_MASK | U_GC_M_MASK)) != 0 || voicing;
}

bool IsGreek(int script) { return script == USCRIPT_GREEK; }

bool IsWrittenWithoutSpaces(int script) {
    return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA;
}

std::string ScriptName(int script) {
    const char* name = uscript_getName(static_cast<UScriptCode>(script));
    return name != nullptr ? name : "Unknown";
}

std::string Transliterated(std::string_view utf8, int script) {
    if (script == USCRIPT_HAN) return HanTransliterated(utf8);
    icu::Transliterator* transliterator = TheTransliterator();
    if (transliterator == nullptr) return std::string(utf8);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    transliterator->transliterate(text);
    std::string latin;
    text.toUTF8String(latin);
    return latin;
}

std::string CharacterName(char32_t c) {
    std::array<char, 128> name{};  // the longest name has 88 characters
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name.data(),
                                      static_cast<int32_t>(name.size()), &status);
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(name.size())) return {};
    return std::string(name.data(), static_cast<std::size_t>(length));
}

}  // namespace catmake
