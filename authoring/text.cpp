// authoring/text.cpp: hexadecimal digits and quoting.
#include "authoring/text.h"

#include "authoring/utf8.h"
#include "platform/glyphs.h"

namespace authoring {

namespace {
// A control byte would steer the terminal or the editor that shows the output.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendEscape(std::string& to, unsigned char byte) {
    to += "\\x";
    to += Hexadecimal(byte, 2, HexLetters::Lower);
}

// No terminal acts on these, but the line that holds them shows otherwise than it reads:
// U+202E turns the rest of it around, U+2028 breaks it, U+200B and U+FEFF hide in it. The
// marks and overrides of direction, the isolates, the zero widths and the separators.
bool IsLayoutControl(char32_t c) {
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// The C1 controls, U+0080-U+009F, steer a terminal as their raw bytes do.
bool IsPrintable(const Decoded& decoded) {
    if (decoded.malformed) return false;
    if (decoded.character < 0x80) return !IsControl(static_cast<unsigned char>(decoded.character));
    return decoded.character >= 0xA0;
}
}  // namespace

std::string Hexadecimal(std::uint32_t value, std::size_t least, HexLetters letters) {
    const std::string_view digits =
        letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string shown;
    for (; value != 0 || shown.size() < least; value >>= 4) {
        shown.insert(shown.begin(), digits[value & 0xF]);
    }
    return shown;
}

std::string Printable(std::string_view text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = DecodeUtf8At(text, at);
        if (!IsPrintable(decoded)) {
            AppendEscape(shown, static_cast<unsigned char>(text[at++]));  // a byte at a time
            continue;
        }
        if (IsLayoutControl(decoded.character)) {
            shown += "\\u{" + Hexadecimal(decoded.character, 4, HexLetters::Lower) + "}";
        } else {
            shown.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return shown;
}

// Controls as escapes; every other byte as its glyph.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(byte)) {
            AppendEscape(quoted, byte);
        } else {
            quoted += platform::GlyphTable[byte];
        }
    }
    return quoted + "\"";
}

std::string QuotedRaw(std::string_view text) { return "\"" + Printable(text) + "\""; }

}  // namespace authoring
