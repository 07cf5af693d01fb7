// platform/terminal/glyphs.cpp: proves at compile time what the presenter relies on in GlyphTable:
// each glyph is one UTF-8 character of at most MaxGlyphBytes, and none of them is a control,
// so a cell can never steer the terminal.
#include "platform/glyphs.h"

namespace platform {
namespace {

// Decodes a glyph that must be exactly one well-formed UTF-8 character; gives -1 otherwise.
constexpr long DecodeOneCharacter(std::string_view glyph) {
    if (glyph.empty()) return -1;
    const auto lead = static_cast<unsigned char>(glyph[0]);
    std::size_t length = 0;
    long codePoint = 0;
    if (lead < 0x80) {
        length = 1;
        codePoint = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else {
        return -1;  // four-byte characters are wider than the glyph room, the rest malformed
    }
    if (glyph.size() != length) return -1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(glyph[i]);
        if ((next & 0xC0) != 0x80) return -1;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (length == 3 && codePoint < 0x800) return -1;            // overlong
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return -1;  // a surrogate
    return codePoint;
}

constexpr bool IsControl(long codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

constexpr bool AreAllGlyphsPrintable() {
    for (std::string_view glyph : GlyphTable) {
        const long codePoint = DecodeOneCharacter(glyph);
        if (codePoint < 0 || IsControl(codePoint) || glyph.size() > MaxGlyphBytes) return false;
    }
    return true;
}

static_assert(AreAllGlyphsPrintable(), "a glyph is not one printable character of <= 3 bytes");

}  // namespace
}  // namespace platform
