// tests/authoring/utf8_test.cpp: the tools' one reading of UTF-8, on whole strings and a byte
// at a time, on what malformed text there is; and its writing.
#include "authoring/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "authoring/text.h"

namespace authoring {
namespace {

// The text as DecodeUtf8At reads it: "U+00E9" for a character, "!C3" for a malformed byte.
std::string Reading(std::string_view text) {
    std::string reading;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = DecodeUtf8At(text, at);
        if (!reading.empty()) reading += ' ';
        reading += decoded.malformed ? "!" + Hexadecimal(decoded.character, 2)
                                     : "U+" + Hexadecimal(decoded.character, 4);
        at += decoded.length;
    }
    return reading;
}

bool CheckedWellFormed(std::string_view text) {
    Utf8Check check;
    for (const char c : text) check.Take(static_cast<unsigned char>(c));
    check.Finish();
    return check.wellFormed;
}

TEST(Utf8, ReadsMalformedTextAByteAtATime) {
    struct Case {
        std::string_view text, reading;
    };
    static constexpr Case cases[] = {
        {"A\xC3\xA9\xE2\x80\x94", "U+0041 U+00E9 U+2014"},
        {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "U+1F600 U+10FFFF"},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEF\xBB\xBF", "U+0800 U+D7FF U+FEFF"},  // edges that are well
        // Overlong forms: C0 and C1 lead nothing; E0 and F0 want a second byte high enough.
        {"\xC0\x80\xC1\xBF", "!C0 !80 !C1 !BF"},
        {"\xE0\x80\xAF", "!E0 !80 !AF"},
        {"\xF0\x8F\xBF\xBF", "!F0 !8F !BF !BF"},
        // Surrogates, and past U+10FFFF.
        {"\xED\xA0\x80\xED\xBF\xBF", "!ED !A0 !80 !ED !BF !BF"},
        {"\xF4\x90\x80\x80", "!F4 !90 !80 !80"},
        {"\xF5\x80\x80\x80\xFF", "!F5 !80 !80 !80 !FF"},
        // Cut short: at the end, and by a byte that continues nothing.
        {"\xC3", "!C3"},
        {"\xF0\x9F\x98", "!F0 !9F !98"},
        {"\xE2\x82\x41", "!E2 !82 U+0041"},
        {"\x80\xBF", "!80 !BF"},
        // A lead, an ASCII letter, then a continuation byte: the letter cuts the character,
        // and the continuation is no part of it.
        {"\xC3"
         "A\xA9",
         "!C3 U+0041 !A9"},
        {"\xE2"
         "A\x80\x94",
         "!E2 U+0041 !80 !94"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(Reading(c.text), c.reading);
        EXPECT_EQ(CheckedWellFormed(c.text), c.reading.find('!') == std::string_view::npos);
    }
}

// Every lead byte C2h-F4h followed by ASCII: the lead alone is malformed, the ASCII stands.
TEST(Utf8, AnyLeadFollowedByAsciiIsMalformed) {
    for (unsigned lead = 0xC2; lead <= 0xF4; ++lead) {
        for (const std::string_view after : {"A", " ", "\r\n"}) {
            const std::string text = std::string(1, static_cast<char>(lead)) + std::string(after);
            SCOPED_TRACE(testing::PrintToString(text));
            const Decoded decoded = DecodeUtf8At(text, 0);
            EXPECT_TRUE(decoded.malformed);
            EXPECT_EQ(decoded.length, 1u);
            EXPECT_EQ(DecodeUtf8At(text, 1).character, static_cast<char32_t>(after[0]));
            EXPECT_FALSE(CheckedWellFormed(text));
        }
    }
}

TEST(Utf8, WritesWhatItReadsBack) {
    for (const char32_t c :
         {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        SCOPED_TRACE(Hexadecimal(c, 4));
        const std::string bytes = EncodeUtf8(c);
        const Decoded decoded = DecodeUtf8At(bytes, 0);
        EXPECT_FALSE(decoded.malformed);
        EXPECT_EQ(decoded.character, c);
        EXPECT_EQ(decoded.length, bytes.size());
    }
}

}  // namespace
}  // namespace authoring
