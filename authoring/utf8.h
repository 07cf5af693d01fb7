// authoring/utf8.h: the one reading of UTF-8 that the tools share, and its writing. A byte
// sequence is a character only as RFC 3629 has it: overlong forms, surrogates and code points
// past U+10FFFF are malformed, and so is a character cut short, whatever byte cuts it.
// Constant expressions, so that tables built from UTF-8 text are checked as they compile.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace authoring {

// What a lead byte asks of the bytes after it. The second byte's range is where overlong
// forms, surrogates and code points past U+10FFFF show; a length of 0 is a byte that leads
// nothing.
struct LeadRule {
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr LeadRule RuleFor(unsigned char lead) {
    if (lead < 0xC2) return {};  // a continuation byte, or C0/C1, which only make overlongs
    if (lead < 0xE0) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};  // ED A0-BF would be a surrogate
    if (lead < 0xF0) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead < 0xF4) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};  // F4 90 and above is past U+10FFFF
    return {};
}

// What one more byte did to the character being read.
enum class Utf8Step {
    Character,  // it ended one: Utf8Decoder::character holds it
    More,       // it began or continued one, and more bytes are due
    Malformed,  // it begins nothing: a continuation byte without a lead, or no byte UTF-8 has
    Broken,     // the character begun before it breaks off; the byte itself is yet to be taken
};

// Text taken a byte at a time, a file read in blocks as well as a string.
struct Utf8Decoder {
    char32_t character = 0;
    LeadRule rule;
    std::size_t due = 0;  // continuation bytes still to come

    constexpr bool Pending() const { return due > 0; }
    constexpr Utf8Step Take(unsigned char byte) {
        if (due == 0) {
            if (byte < 0x80) {
                character = byte;
                return Utf8Step::Character;
            }
            rule = RuleFor(byte);
            if (rule.length == 0) return Utf8Step::Malformed;
            character = byte & (0x7F >> rule.length);
            due = rule.length - 1;
            return Utf8Step::More;
        }
        const bool second = due + 1 == rule.length;
        if (byte < (second ? rule.low : 0x80) || byte > (second ? rule.high : 0xBF)) {
            due = 0;
            return Utf8Step::Broken;
        }
        character = (character << 6) | (byte & 0x3F);
        return --due == 0 ? Utf8Step::Character : Utf8Step::More;
    }
};

// One character of UTF-8, or one byte of it that is not.
struct Decoded {
    char32_t character = 0;  // for a malformed byte, that byte
    std::size_t length = 1;
    bool malformed = false;
};

// The character at text[at], at < text.size(). A malformed one is its first byte alone: the
// next one is read from the byte after it.
constexpr Decoded DecodeUtf8At(std::string_view text, std::size_t at) {
    Utf8Decoder decoder;
    for (std::size_t k = at; k < text.size(); ++k) {
        const Utf8Step step = decoder.Take(static_cast<unsigned char>(text[k]));
        if (step == Utf8Step::Character) return {decoder.character, k - at + 1, false};
        if (step != Utf8Step::More) break;
    }
    return {static_cast<unsigned char>(text[at]), 1, true};
}

// Whether bytes that come a few at a time are well-formed UTF-8 from the first to the last.
struct Utf8Check {
    bool wellFormed = true;
    Utf8Decoder decoder;

    constexpr bool Pending() const { return decoder.Pending(); }
    constexpr void Take(unsigned char byte) {
        Utf8Step step = decoder.Take(byte);
        if (step == Utf8Step::Broken) {
            wellFormed = false;
            step = decoder.Take(byte);
        }
        if (step == Utf8Step::Malformed) wellFormed = false;
    }
    // At the end of the text: a character still being read was cut short.
    constexpr void Finish() {
        if (decoder.Pending()) wellFormed = false;
        decoder.due = 0;
    }
};

// c as UTF-8, for a message to name it: c is a code point, no surrogate.
std::string EncodeUtf8(char32_t c);

}  // namespace authoring
