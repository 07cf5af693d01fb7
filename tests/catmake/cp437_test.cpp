// tests/catmake/cp437_test.cpp: the glyph table read backwards, the near forms of what code
// page 437 lacks, other scripts in Latin letters, names for symbols, malformed UTF-8, the
// kinds of a source's replacements and where they stand, and that no input makes a control
// byte.
#include "catmake/cp437.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/utf8.h"
#include "catmake/source.h"
#include "catmake/transliterate.h"
#include "platform/glyphs.h"

namespace catmake {
namespace {

bool HasControlByte(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char byte) {
        const auto code = static_cast<unsigned char>(byte);
        return code < 0x20 || code == 0x7F;
    });
}

// Any code point, surrogates too, as UTF-8 would write it.
std::string Utf8(char32_t c) {
    std::string bytes;
    const auto put = [&bytes](char32_t bits) { bytes += static_cast<char>(bits); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    }
    return bytes;
}

TEST(Cp437Table, EveryCharacterByteComesBackFromItsGlyph) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F) continue;
        const std::string_view glyph = platform::GlyphTable[static_cast<std::size_t>(byte)];
        SCOPED_TRACE(testing::Message() << std::hex << byte << "h " << glyph);
        EXPECT_EQ(ToCp437(glyph), std::string(1, static_cast<char>(byte)));
        EXPECT_TRUE(FindReplacements(glyph).empty());
    }
}

TEST(Cp437Table, ControlGlyphsGetAReadableFormInstead) {
    for (int byte = 0x01; byte <= 0x7F; byte = byte == 0x1F ? 0x7F : byte + 1) {
        const std::string_view glyph = platform::GlyphTable[static_cast<std::size_t>(byte)];
        SCOPED_TRACE(testing::Message() << std::hex << byte << "h " << glyph);
        const std::string written = ToCp437(glyph);
        EXPECT_FALSE(written.empty());
        EXPECT_NE(written, "?");
        EXPECT_FALSE(HasControlByte(written)) << testing::PrintToString(written);
        EXPECT_EQ(FindReplacements(glyph).size(), 1U);
    }
}

TEST(Cp437Replacement, WritesTheNearestFormTheCodePageHas) {
    struct Case {
        std::string_view text, written;
    };
    static constexpr Case cases[] = {
        {"‐‑‒–—―−", "-------"},
        {"‘a’ ‚b‛ ′", "'a' 'b' '"},
        {"“a” „b‟ ″", "\"a\" \"b\" \""},
        {"wait…", "wait..."},
        {"• ☺ ♥ ◘ ○ ▲ ►", "\xF9 :) H \xDB o ^ >"},
        {"§ 5 ¶", "Sec. 5 P"},
        {"← → ↑ ↓ ↔ ⇒", "<- -> ^ v <-> =>"},
        {"© ® ™ € 2×3", "(c) (R) (TM) EUR 2x3"},
        {"¾ x³ x¹ ⅓ 1⁄8", "3/4 x3 x1 1/3 1/8"},  // the last through the fraction slash
        {"a\u2007b\u202Fc\u2009d", "a b c d"},
        {"zero\u200Bwidth\u200D\u00AD\uFEFF", "zerowidth"},
        {"page\fbreak a\tb\nc\rd", "pagebreak a b c d"},
        {"\x01\x1F\x7F\u0085\u009F", "??? ?"},  // C0, DEL, NEXT LINE, C1
        {"ē ő Ł ø œ", "e o L o oe"},
        {"ǖ ệ", "\x81 \x88"},          // ü and ê are in the code page: that mark stays
        {"\u212B\u2126", "\x8F\xEA"},  // ANGSTROM SIGN and OHM SIGN are Å and Ω
        {"ﬁ ﬀ ǅ Ⅻ", "fi ff Dz XII"},
        {"Ｈｅｌｌｏ", "Hello"},
        {"e\u0301 o\u0302\u0301 q\u0301 \u0301\u20DD",
         "\x82 \x93 q "},  // on the letter or left out
        {"╭─╮ ┏━┓ ┃ ╌ ┡ ╱╲╳ ╴╻",
         "\xDA\xC4\xBF \xDA\xC4\xBF \xB3 \xC4 \xC3 /\\X \xC4\xB3"},  // light lines
        {"“、”。Ａ，ｂ", "\",\". A, b"},  // full-width stops get the space they lack
        {"\uE000 \uFFFF \U00050000 \U0010FFFF \uFFFD", "? ? ? ? ?"},  // no name: "?"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToCp437(c.text), c.written);
    }
    EXPECT_EQ(ReplacementFor(U'é'), "\x82");  // one with a byte gets the byte
    EXPECT_EQ(ReplacementFor(0x110000), "?");
}

// Each script as ICU writes it in Latin letters, through the code page's letters: a word at a
// time, with the marks the code page has (é, ë, ü) and no others.
TEST(Cp437Transliteration, WritesEachScriptInLatinLetters) {
    struct Case {
        std::string_view text, written;
    };
    static constexpr Case cases[] = {
        {"안녕하세요 세계", "annyeonghaseyo segye"},  // Hangul: syllables of a word join
        {"Git을 씁니다", "Giteul sseubnida"},         // a particle stays on its word
        {"Щука и Россия", "Shchuka i Rossiya"},       // Russian: BGN, not ISO 9's "Ŝuka"
        {"Мальчик, объём", "Mal'chik, ob\"y\x89m"},   // soft and hard signs as ' and "
        {"Київ", "Kiyiv"},                            // Ukrainian's own letters
        {"Ελληνικά Αθήνα", "Ellinik\xA0 Ath\xA1na"},  // a Greek word: all of it Latin
        {"Σαπ", "Sap"},                               // even where the code page has each
        {"π r² and α-helix, Ω, β, λ", "\xE3 r\xFD and \xE0-helix, \xEA, \xE1, l"},  // signs
        {"שלום עולם", "slwm 'wlm"},                                                 // Hebrew
        {"مرحبا بالعالم", "mrhba bal'alm"},                                         // Arabic
        {"こんにちは コーヒー", "kon'nichiha kohi"},         // Hiragana, Katakana with its "ー"
        {"中文字符", "zhong wen zi fu"},                     // Han: pinyin without tones
        {"女 绿", "n\x81 l\x81"},                            // but with ü, a vowel of its own
        {"日本語のテキスト。", "ri ben yu no tekisuto."},    // words end where the script changes
        {"中文abc 1中文", "zhong wen abc 1 zhong wen"},      // spaced from Latin words
        {"नमस्ते", "namaste"},                                 // and any script ICU knows
        {"Ꭰ", "[CHEROKEE LETTER A]"},                        // one it does not: the name
        {"✓ ✘ ★ 😀", "\xFB x [BLACK STAR] [GRINNING FACE]"},  // symbols by their names
        {"👍🏽 ❤️ 👨‍👩‍👧 🇰🇷",
         "[THUMBS UP SIGN] [HEAVY BLACK HEART] [MAN][WOMAN][GIRL] KR"},
        {"ﷺ ⁇", "sly allh 'lyh wslm ??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToCp437(c.text), c.written);
    }
    EXPECT_EQ(ReplacementFor(U'λ'), "l");
    EXPECT_EQ(ReplacementFor(U'★'), "[BLACK STAR]");
}

// A word of the scripts catmake meets most goes through the steps taken from ICU's chain as
// catmake was built, which skip the 13 ms ICU spends on its registry of names; they must
// write each word as the chain does, letter for letter: each character of their alphabets
// alone, every pair of them (for Hangul: every final with every initial and vowel after it,
// where the hyphens of "moglog-eun" come from), and words of three to eight at random.
TEST(Cp437Transliteration, OwnStepsWriteWhatTheChainWrites) {
    struct Case {
        std::string_view script;
        char32_t sample;  // a letter of it
    };
    static constexpr Case cases[] = {
        {"Hangul", U'한'}, {"Cyrillic", U'Щ'},  {"Greek", U'λ'},     {"Hebrew", U'ש'},
        {"Arabic", U'م'},  {"Hiragana", U'の'}, {"Katakana", U'カ'},
    };
    std::mt19937 random(26);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const int script = ScriptOf(c.sample);
        ASSERT_EQ(ScriptName(script), c.script);
        std::vector<std::string> letters;
        for (char32_t code = 0x370; code < 0xFFFF; ++code) {
            if (ScriptOf(code) == script && HasOwnSteps(Utf8(code), script)) {
                letters.push_back(Utf8(code));
            }
        }
        ASSERT_GE(letters.size(), 20u) << "no steps for the script: it takes the chain";
        std::vector<std::string> words = letters;
        if (c.script == "Hangul") {
            // A syllable is 0xAC00 + (initial * 21 + vowel) * 28 + final.
            for (char32_t final = 0; final < 28; ++final) {
                for (char32_t next = 0; next < 19 * 21; ++next) {
                    words.push_back(Utf8(0xAC00 + 21 * 28 + final) + Utf8(0xAC00 + next * 28));
                }
            }
        } else {
            for (const std::string& first : letters) {
                for (const std::string& second : letters) words.push_back(first + second);
            }
        }
        std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
        for (int k = 0; k < 3000; ++k) {
            std::string word;
            for (int length = 3 + k % 6; length > 0; --length) word += letters[pick(random)];
            words.push_back(word);
        }
        int wrong = 0;
        for (const std::string& word : words) {
            ASSERT_TRUE(HasOwnSteps(word, script)) << word;
            const std::string expected = TransliteratedByChain(word);
            const std::string got = Transliterated(word, script);
            if (got != expected && ++wrong <= 5) {
                ADD_FAILURE() << word << ": the chain writes " << expected << ", the steps " << got;
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << words.size() << " words";
    }
}

// The Korean text this machine has: Markdown under /usr/share/doc with Hangul in it (a stock
// Debian has none; a machine with such a README gets it tested) and the Korean manual pages
// of /usr/share/man/ko, their roff as it stands. Every word of Hangul comes out in Latin
// letters, with no "?", as ICU's chain writes it.
TEST(Cp437Transliteration, KoreanTextOfThisMachine) {
    namespace fs = std::filesystem;
    const auto hangulWords = [](std::string_view text) {
        std::vector<std::string> words;
        std::string word;
        for (std::size_t at = 0; at < text.size();) {
            const authoring::Decoded decoded = authoring::DecodeUtf8At(text, at);
            const bool hangul =
                !decoded.malformed && decoded.character >= 0xAC00 && decoded.character <= 0xD7A3;
            if (hangul) {
                word.append(text.substr(at, decoded.length));
            } else if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
            at += decoded.length;
        }
        if (!word.empty()) words.push_back(word);
        return words;
    };
    struct Found {
        std::vector<std::string> markdown, pages;
    } found;
    constexpr std::size_t Wanted = 3;  // of each kind
    std::error_code error;
    const auto collect = [&](const fs::path& root, bool markdown) {
        for (fs::recursive_directory_iterator
                 it(root, fs::directory_options::skip_permission_denied, error),
             end;
             it != end && (markdown ? found.markdown : found.pages).size() < Wanted;
             it.increment(error)) {
            const std::string path = it->path().string();
            const bool wanted = markdown ? IsMarkdownName(path) : path.ends_with(".gz");
            std::error_code kind;
            if (error || !wanted || it->is_symlink(kind) || !it->is_regular_file(kind)) continue;
            SourceFile file;
            std::string failure;
            if (ReadSource(path, file, failure) && !hangulWords(file.text).empty()) {
                (markdown ? found.markdown : found.pages).push_back(path);
            }
        }
    };
    collect("/usr/share/doc", true);
    collect("/usr/share/man/ko", false);
    if (found.markdown.empty() && found.pages.empty()) {
        GTEST_SKIP() << "no Korean text in /usr/share/doc or /usr/share/man/ko";
    }
    const int hangul = ScriptOf(U'한');
    std::vector<std::string> paths = found.markdown;
    paths.insert(paths.end(), found.pages.begin(), found.pages.end());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        SourceFile file;
        std::string failure;
        ASSERT_TRUE(ReadSource(path, file, failure)) << failure;
        const std::vector<std::string> words = hangulWords(file.text);
        std::string joined;
        for (const std::string& word : words) {
            if (!joined.empty()) joined += ' ';
            joined += word;
            ASSERT_EQ(Transliterated(word, hangul), TransliteratedByChain(word)) << word;
        }
        const std::string written = ToCp437(joined);
        EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == ' ' || c == '-';
        })) << written.substr(0, 200);
        const std::vector<Replacement> found437 = FindReplacements(file.text);
        const auto entry =
            std::find_if(found437.begin(), found437.end(), [&](const Replacement& r) {
                return r.kind == ReplacementKind::Transliterated && r.script == hangul;
            });
        ASSERT_NE(entry, found437.end());
        std::size_t syllables = 0;
        for (const std::string& word : words) syllables += word.size() / 3;  // 3 bytes each
        EXPECT_GE(static_cast<std::size_t>(entry->count), syllables);
    }
    if (found.markdown.empty()) {
        std::cout << "[          ] no Markdown with Hangul in /usr/share/doc; "
                  << found.pages.size() << " Korean manual pages taken\n";
    }
}

TEST(Cp437Decoding, EachMalformedByteIsOneQuestionMark) {
    struct Case {
        std::string_view text, written;
    };
    static constexpr Case cases[] = {
        {"\xC0\xAF", "??"},            // overlong "/"
        {"\xE0\x80\xAF", "???"},       // the same in three bytes
        {"\xF0\x80\x80\xAF", "????"},  // and in four
        {"\xED\xA0\x80", "???"},       // a surrogate
        {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
        {"\xF5\x80\x80\x80", "????"},
        {"\xFF\xFE", "??"},
        {"a\x80z", "a?z"},          // a continuation byte with nothing before it
        {"\xE2\x82", "??"},         // cut short by the end
        {"\xE2\x82z\xC3", "??z?"},  // by a letter, and again by the end
        {"\xE2\x82\xAC\xC3\xA9", "EUR\x82"},
        {"\xF4\x8F\xBF\xBF", "?"},  // U+10FFFF is well formed: one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(ToCp437(c.text), c.written);
    }
}

std::string Described(const Replacement& r) {
    static constexpr std::string_view Kinds[] = {"transliterated", "nearest letter", "near symbol",
                                                 "named",          "typographic",    "invisible",
                                                 "mark",           "unknown",        "malformed"};
    std::ostringstream text;
    text << Kinds[static_cast<int>(r.kind)];
    if (r.kind == ReplacementKind::Transliterated) text << " " << ScriptName(r.script);
    text << " at " << r.line << ":" << r.column << " x" << r.count << ": " << r.first << " as "
         << r.written;
    return text.str();
}

TEST(Cp437Report, GivesEachKindOnceWithItsFirstPlaceAndCount) {
    const std::string_view text =
        "A \u2013 b\r\n"                       // line 1: LF after CR is one line end
        "\t\u201Cx\u201D \u2013 y\r"           // 2: the tab is one column and no replacement
        "pi \u2248 3e\u0301 \u03C0 q\u0301\n"  // 3: ≈ and π are in the code page, so is é
        "\xFF \xFF ok\xE2\x82\n"               // 4: malformed bytes, each its own
        "\uC548\uB155 \u0411\u0433 \uC548 \u03B1\u03B2 \u0424\n"  // 5: a word a run
        "\u00E9\u0113\u0101 \u00BE\u2665 \U0001F600\u2713 \uE000 \u200B\n";
    std::vector<std::string> found;
    for (const Replacement& r : FindReplacements(text)) found.push_back(Described(r));
    const std::vector<std::string> wanted = {
        "typographic at 1:3 x5: \u2013 as -",  // and ✓, as √
        "mark at 3:13 x1: \u0301 as ",         // after e, it composes to é
        "malformed at 4:1 x4: \xFF as ?",
        "transliterated Hangul at 5:1 x3: \uC548\uB155 as annyeong",  // the first word
        "transliterated Cyrillic at 5:4 x3: \u0411\u0433 as Bg",
        "transliterated Greek at 5:9 x2: \u03B1\u03B2 as av",  // π alone is none
        "nearest letter at 6:2 x2: \u0113 as e",
        "near symbol at 6:5 x2: \u00BE as 3/4",
        "named at 6:8 x1: \U0001F600 as [GRINNING FACE]",
        "unknown at 6:11 x1: \uE000 as ?",
        "invisible at 6:13 x1: \u200B as ",
    };
    EXPECT_EQ(found, wanted);
}

TEST(Cp437Property, NoCodePointIsWrittenWithAControlByte) {
    int failures = 0;
    for (char32_t c = 0; c <= 0x10FFFF && failures < 10; ++c) {
        const unsigned char byte = ByteFor(c);
        const std::string written = ReplacementFor(c);
        const bool control =
            (byte != 0 && HasControlByte(std::string(1, static_cast<char>(byte)))) ||
            HasControlByte(written);
        const bool inconsistent = byte != 0 && written != std::string(1, static_cast<char>(byte));
        if (control || inconsistent) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " written as "
                          << testing::PrintToString(written);
            ++failures;
        }
    }
}

// Random bytes are mostly malformed, so half the strings are made of whole characters, surrogates
// included, as often from the controls and Latin-1 or the rest of the BMP as from anywhere.
std::string RandomText(std::mt19937& random) {
    static constexpr unsigned Ends[] = {0x9F, 0xFFFF, 0x10FFFF};
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 0xFF);
    std::uniform_int_distribution<std::size_t> range(0, std::size(Ends) - 1);
    std::string text;
    const bool whole = random() % 2 == 0;
    for (int k = length(random); k > 0; --k) {
        if (whole) {
            text += Utf8(std::uniform_int_distribution<unsigned>(0, Ends[range(random)])(random));
        } else {
            text += static_cast<char>(byte(random));
        }
    }
    return text;
}

TEST(Cp437Property, NoByteStringIsWrittenWithAControlByte) {
    std::mt19937 random(437);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same strings each run
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(random);
        const std::string written = ToCp437(text);
        bool control = HasControlByte(written);
        for (const Replacement& r : FindReplacements(text)) control |= HasControlByte(r.written);
        if (control) {
            ADD_FAILURE() << testing::PrintToString(text) << " written as "
                          << testing::PrintToString(written);
            break;
        }
    }
}

}  // namespace
}  // namespace catmake
