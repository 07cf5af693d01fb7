// tests/authoring/text_test.cpp: quoting that no byte escapes, and hexadecimal digits.
#include "authoring/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace authoring {
namespace {

TEST(Printable, EscapesWhatCouldSteerATerminal) {
    struct TextCase {
        std::string_view text, shown;
    };
    static constexpr TextCase cases[] = {
        {"plain text", "plain text"},
        {"caf\xc3\xa9 \xe2\x95\x90", "caf\xc3\xa9 \xe2\x95\x90"},  // UTF-8 as it stands
        {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
        {"\xc2\x9b\xc2\x85", "\\xc2\\x9b\\xc2\\x85"},           // C1 in UTF-8
        {"\x9b\xff", "\\x9b\\xff"},                             // no UTF-8 at all
        {"\xc0\x9b\xed\xa0\x80", "\\xc0\\x9b\\xed\\xa0\\x80"},  // overlong, a surrogate
        {"\xe2\x95", "\\xe2\\x95"},                             // cut short
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(Printable(c.text), c.shown);
    }
}

// A name that holds U+202E would show the rest of its message line turned around, U+2028
// would break the line, U+200B or U+FEFF would hide in it: each is named, whole.
TEST(Printable, NamesTheControlsOfDirectionAndFormat) {
    struct TextCase {
        std::string_view text, shown;
    };
    static constexpr TextCase cases[] = {
        {"a\xe2\x80\xae"
         "b.md",
         "a\\u{202e}b.md"},                                  // right-to-left override
        {"\xe2\x80\x8b\xe2\x80\x8f", "\\u{200b}\\u{200f}"},  // first and last of a range
        {"\xe2\x80\xa8\xe2\x80\xa9", "\\u{2028}\\u{2029}"},  // line and paragraph separators
        {"\xe2\x81\xa6\xe2\x81\xa9", "\\u{2066}\\u{2069}"},  // the isolates
        {"\xd8\x9c\xef\xbb\xbf", "\\u{061c}\\u{feff}"},      // Arabic letter mark, BOM
        {"\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5",  // their neighbours
         "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(Printable(c.text), c.shown);
    }
}

TEST(Quoted, ShowsHighBytesAsTheScreenDoesAndControlsAsEscapes) {
    EXPECT_EQ(Quoted("caf\x82 \xCD\x1b"), "\"caf\xc3\xa9 \xe2\x95\x90\\x1b\"");
    EXPECT_EQ(QuotedRaw("caf\xc3\xa9\x1b"), "\"caf\xc3\xa9\\x1b\"");
}

TEST(Hexadecimal, GivesAtLeastTheDigitsAskedFor) {
    struct Case {
        std::uint32_t value;
        std::size_t least;
        HexLetters letters;
        std::string_view digits;
    };
    static constexpr Case cases[] = {
        {0, 2, HexLetters::Upper, "00"},        {0xE9, 2, HexLetters::Upper, "E9"},
        {0x2014, 4, HexLetters::Upper, "2014"}, {0x1F600, 4, HexLetters::Upper, "1F600"},
        {0x1B, 2, HexLetters::Lower, "1b"},     {0xAB, 1, HexLetters::Lower, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(Hexadecimal(c.value, c.least, c.letters), c.digits);
    }
}

}  // namespace
}  // namespace authoring
