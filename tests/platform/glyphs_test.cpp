// The glyph table: one printable character per byte, all of them told apart.
#include "platform/glyphs.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include <cstdio>
#include <map>
#include <string>

namespace platform {
namespace {

// A strict decoder of exactly one UTF-8 character: -1 for anything malformed, overlong,
// a surrogate, past U+10FFFF, or followed by more bytes.
long DecodeSingle(std::string_view bytes) {
    if (bytes.empty()) return -1;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // The lead byte gives the length, its payload bits and the smallest value that length may
    // carry (a smaller one is overlong).
    struct Form {
        unsigned char mask, lead;
        std::size_t length;
        long smallest;
    };
    static constexpr Form forms[] = {{0x80, 0x00, 1, 0},
                                     {0xE0, 0xC0, 2, 0x80},
                                     {0xF0, 0xE0, 3, 0x800},
                                     {0xF8, 0xF0, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& f : forms) {
        if ((lead & f.mask) == f.lead) form = &f;
    }
    if (form == nullptr) return -1;
    const std::size_t length = form->length;
    const long smallest = form->smallest;
    long codePoint = lead & static_cast<unsigned char>(~form->mask);
    if (bytes.size() != length) return -1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return -1;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF) return -1;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return -1;
    return codePoint;
}

std::string ByteName(int byte) {
    char name[8];
    std::snprintf(name, sizeof name, "%02Xh", byte);
    return name;
}

// glyphs.cpp proves at compile time that each glyph is one character and no control; what a
// terminal makes of it is for this test: a character drawn two columns wide pushes the rest of
// the row right, one drawn in none (a combining mark, a format character) sits on a neighbour.
// The widths are the C library's, in C.UTF-8, as tmux and most terminals count them; wcwidth
// gives -1 for C0, DEL and C1.
TEST(GlyphTable, EveryGlyphIsOneCharacterOfOneColumn) {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{}) GTEST_SKIP() << "no C.UTF-8 locale to count widths in";
    const locale_t previous = uselocale(utf8);
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(ByteName(byte));
        const long codePoint = DecodeSingle(GlyphTable[byte]);
        if (codePoint < 0) {
            ADD_FAILURE() << "not exactly one well-formed UTF-8 character";
            continue;
        }
        EXPECT_FALSE(codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) << "a control";
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(codePoint)), 1) << "U+" << std::hex << codePoint;
    }
    uselocale(previous);
    freelocale(utf8);
}

TEST(GlyphTable, TellsEveryByteApartExceptTheTwoBlanks) {
    std::map<long, int> firstByteOf;
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(ByteName(byte));
        const long codePoint = DecodeSingle(GlyphTable[byte]);
        const auto [at, isNew] = firstByteOf.emplace(codePoint, byte);
        if (byte == 0x20) {
            EXPECT_EQ(at->second, 0x00) << "20h should share its glyph with 00h";
        } else {
            EXPECT_TRUE(isNew) << "same glyph as " << ByteName(at->second);
        }
    }
    EXPECT_EQ(firstByteOf.size(), 255u);
}

TEST(GlyphTable, DrawsTheCodePageChart) {
    struct Case {
        int byte;
        long codePoint;
    };
    static constexpr Case cases[] = {
        {0x00, 0x0020}, {0x20, 0x0020}, {0xFF, 0x00A0},  // the three blanks; FFh is NBSP
        {0x01, 0x263A}, {0x07, 0x2022}, {0x08, 0x25D8},  // pictures where controls were
        {0x0A, 0x25D9}, {0x0D, 0x266A}, {0x1B, 0x2190},
        {0x1C, 0x221F}, {0x1F, 0x25BC}, {0x7F, 0x2302},  // 1Ch is RIGHT ANGLE, 7Fh HOUSE
        {0x41, 0x0041}, {0x5C, 0x005C}, {0x7E, 0x007E},  // ASCII as it is
        {0x80, 0x00C7}, {0x9E, 0x20A7}, {0x9F, 0x0192},  // Ç, peseta, florin
        {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500},  // shade, single lines
        {0xC9, 0x2554}, {0xCD, 0x2550}, {0xBA, 0x2551},  // the double frame
        {0xBB, 0x2557}, {0xC8, 0x255A}, {0xBC, 0x255D},
        {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE6, 0x00B5},  // block, sharp s, micro sign
        {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFE, 0x25A0},  // bullet operator, middle dot, square
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ByteName(c.byte));
        EXPECT_EQ(DecodeSingle(GlyphTable[c.byte]), c.codePoint);
    }
}

}  // namespace
}  // namespace platform
