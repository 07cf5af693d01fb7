// authoring/utf8.cpp: the writing of a character.
#include "authoring/utf8.h"

#include <cstdint>

namespace authoring {

// Turns one code point into its one to four UTF-8 bytes: the first carries the length mark and the
// top bits, each later one six bits more. U+2014 gives E2 80 94.
std::string EncodeUtf8(char32_t c) {
    const auto value = static_cast<std::uint32_t>(c);
    if (value < 0x80) return std::string(1, static_cast<char>(value));
    std::string bytes;
    if (value < 0x800) {
        bytes += static_cast<char>(0xC0 | (value >> 6));
    } else if (value < 0x10000) {
        bytes += static_cast<char>(0xE0 | (value >> 12));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (value >> 18));
        bytes += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    }
    // The lowest six bits end every form longer than one byte.
    bytes += static_cast<char>(0x80 | (value & 0x3F));
    return bytes;
}

}  // namespace authoring
