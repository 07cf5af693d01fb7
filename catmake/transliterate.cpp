// catmake/transliterate.cpp: ICU's scripts, transliterators and character names for cp437.cpp.
#include "catmake/transliterate.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utypes.h>

#include <array>
#include <memory>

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

// ICU builds the transliterator from rule tables when first asked, some 25 ms, and Han-Latin
// when it first meets Han, some 200 ms more: one of each serves the whole run.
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

}  // namespace

int ScriptOf(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    return U_SUCCESS(status) ? script : USCRIPT_UNKNOWN;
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

std::string Transliterated(std::string_view utf8) {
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
