// catmake/transliterate.cpp: ICU's scripts, transliterators and character names for cp437.cpp,
// and Han through the readings ICU's Han-Latin gave as catmake was built.
#include "catmake/transliterate.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/uscript.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <span>

#include "authoring/utf8.h"
#include "catmake/han_readings.h"  // made as catmake is built: make_han_readings.cpp

namespace catmake {

namespace {

// ICU builds the chain from rule tables when first asked, some 20 ms: one serves the whole
// run, and only a word that the steps of make_han_readings do not cover asks for it. Han never
// reaches it: compiling Han-Latin's rules would take 160 ms more.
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
            icu::UnicodeString(TransliteratorChain, -1, US_INV), UTRANS_FORWARD, status));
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

// The steps of make_han_readings, which take a word of a script through what the chain does
// to it, with rules that ICU compiles without its registry of names. Each rule set and each
// set of characters is made when a word first needs it.
struct StepsState {
    std::array<std::unique_ptr<icu::Transliterator>, std::size(steps::Rules)> rules;
    std::array<bool, std::size(steps::Rules)> rulesTried{};
    std::array<std::unique_ptr<icu::UnicodeSet>, std::size(steps::Filters)> filters;
};
StepsState stepsState;

icu::Transliterator* RulesOf(int index) {
    const auto k = static_cast<std::size_t>(index);
    if (!stepsState.rulesTried[k]) {
        stepsState.rulesTried[k] = true;
        const std::string_view text = steps::Rules[k];
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        stepsState.rules[k].reset(icu::Transliterator::createFromRules(
            icu::UnicodeString("catmake-step", -1, US_INV),
            icu::UnicodeString::fromUTF8(
                icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
            UTRANS_FORWARD, where, status));
        if (U_FAILURE(status)) stepsState.rules[k].reset();
    }
    return stepsState.rules[k].get();
}

const icu::UnicodeSet* FilterOf(int index) {
    const auto k = static_cast<std::size_t>(index);
    if (stepsState.filters[k] == nullptr) {
        const std::string_view pattern = steps::Filters[k];
        UErrorCode status = U_ZERO_ERROR;
        auto set = std::make_unique<icu::UnicodeSet>(
            icu::UnicodeString::fromUTF8(
                icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
            status);
        if (U_FAILURE(status)) return nullptr;
        set->freeze();
        stepsState.filters[k] = std::move(set);
    }
    return stepsState.filters[k].get();
}

const icu::Normalizer2* NormalizerOf(steps::Kind kind) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = nullptr;
    switch (kind) {
        case steps::Kind::Nfc:
            normalizer = icu::Normalizer2::getNFCInstance(status);
            break;
        case steps::Kind::Nfd:
            normalizer = icu::Normalizer2::getNFDInstance(status);
            break;
        case steps::Kind::Nfkc:
            normalizer = icu::Normalizer2::getNFKCInstance(status);
            break;
        case steps::Kind::Nfkd:
            normalizer = icu::Normalizer2::getNFKDInstance(status);
            break;
        default:
            break;
    }
    return U_SUCCESS(status) ? normalizer : nullptr;
}

bool Apply(int index, icu::UnicodeString& text, int32_t start, int32_t& limit);

// A step on text[start, limit), which it may make longer or shorter: limit follows.
bool ApplyWhole(const steps::Step& step, icu::UnicodeString& text, int32_t start, int32_t& limit) {
    switch (step.kind) {
        case steps::Kind::Group:
        case steps::Kind::Script:
            // A compound's steps in turn on the same stretch, as ICU runs them.
            for (int k = 0; k < step.count && start < limit; ++k) {
                if (!Apply(steps::Children[step.first + k], text, start, limit)) return false;
            }
            return true;
        case steps::Kind::Rules: {
            icu::Transliterator* rules = RulesOf(step.rules);
            if (rules == nullptr) return false;
            // The rules see the whole text as context, as they do inside the chain.
            UTransPosition position{0, text.length(), start, limit};
            rules->finishTransliteration(text, position);
            limit = position.limit;
            return true;
        }
        default: {
            const icu::Normalizer2* normalizer = NormalizerOf(step.kind);
            if (normalizer == nullptr) return false;
            UErrorCode status = U_ZERO_ERROR;
            const icu::UnicodeString normalized =
                normalizer->normalize(text.tempSubString(start, limit - start), status);
            if (U_FAILURE(status)) return false;
            text.replace(start, limit - start, normalized);
            limit = start + normalized.length();
            return true;
        }
    }
}

// A step with a filter goes over each stretch of the characters it takes in turn, as ICU's
// filtered transliteration does; the others over the whole.
bool Apply(int index, icu::UnicodeString& text, int32_t start, int32_t& limit) {
    const steps::Step& step = steps::Steps[index];
    const icu::UnicodeSet* filter = nullptr;
    if (step.kind == steps::Kind::Script) {
        // Any-Latin's word: the script's characters, and those of no script of their own.
    } else if (step.filter < 0) {
        return ApplyWhole(step, text, start, limit);
    } else if (filter = FilterOf(step.filter); filter == nullptr) {
        return false;
    }
    const auto takes = [&step, filter](UChar32 c) {
        if (filter != nullptr) return filter->contains(c) != 0;
        const int script = ScriptOf(static_cast<char32_t>(c));
        return script == step.script || script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
    };
    for (int32_t at = start; at < limit;) {
        while (at < limit && !takes(text.char32At(at))) at = text.moveIndex32(at, 1);
        int32_t end = at;
        while (end < limit && takes(text.char32At(end))) end = text.moveIndex32(end, 1);
        if (end == at) break;
        int32_t stretchEnd = end;
        if (!ApplyWhole(step, text, at, stretchEnd)) return false;
        limit += stretchEnd - end;
        at = stretchEnd;
    }
    return true;
}

bool IsOfAlphabet(std::span<const steps::Range> ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](steps::Range range) { return c >= range.first && c <= range.last; });
}

// The steps for a word of the script, where every character is of its alphabet.
const steps::Script* StepsFor(int script, std::string_view utf8) {
    const auto* found =
        std::find_if(std::begin(steps::Scripts), std::end(steps::Scripts),
                     [script](const steps::Script& s) { return s.script == script; });
    if (found == std::end(steps::Scripts)) return nullptr;
    const std::span<const steps::Range> ranges(steps::Ranges + found->firstRange,
                                               static_cast<std::size_t>(found->ranges));
    for (std::size_t at = 0; at < utf8.size();) {
        const authoring::Decoded decoded = authoring::DecodeUtf8At(utf8, at);
        if (decoded.malformed || !IsOfAlphabet(ranges, decoded.character)) return nullptr;
        at += decoded.length;
    }
    return found;
}

bool ByOwnSteps(const steps::Script& script, std::string_view utf8, std::string& latin) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    int32_t limit = text.length();
    if (!Apply(script.step, text, 0, limit)) return false;
    text.toUTF8String(latin);
    return true;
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
    if (const steps::Script* own = StepsFor(script, utf8); own != nullptr) {
        if (std::string latin; ByOwnSteps(*own, utf8, latin)) return latin;
    }
    return TransliteratedByChain(utf8);
}

bool HasOwnSteps(std::string_view utf8, int script) { return StepsFor(script, utf8) != nullptr; }

std::string TransliteratedByChain(std::string_view utf8) {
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
