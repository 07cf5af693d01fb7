// catweb/page_data.cpp: base64 and string literals for the page's data scripts.
#include "catweb/page_data.h"

#include <array>
#include <cstdint>

#include "authoring/utf8.h"

namespace catweb {

namespace {
// Turns bytes into base64 and UTF-8 text into quoted JavaScript literals, both appended to a
// string the caller owns, so that a script can be built up in place. The two functions share no
// state and can be called in any order; what the string already holds is kept.
constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

void AppendBase64(std::string& to, std::string_view bytes) {
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // Sized once and written through a pointer: a catalogue's whole text goes through here.
    const std::size_t start = to.size();
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    // The writes below fill exactly this many, so the two must change together.
    to.resize(start + (bytes.size() + 2) / 3 * 4);
    char* out = to.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t{byte(i)} << 16 | std::uint32_t{byte(i + 1)} << 8 |
                                    std::uint32_t{byte(i + 2)};
        *out++ = Alphabet[group >> 18];
        *out++ = Alphabet[group >> 12 & 63];
        *out++ = Alphabet[group >> 6 & 63];
        *out++ = Alphabet[group & 63];
    }
    if (i == bytes.size()) return;
    // One or two bytes are left here. The single byte 4Dh makes the group 4D0000h and gives
    // "TQ=="; two bytes give three characters and one "=".
    const bool two = i + 2 == bytes.size();
    const std::uint32_t group =
        std::uint32_t{byte(i)} << 16 | (two ? std::uint32_t{byte(i + 1)} << 8 : 0);
    *out++ = Alphabet[group >> 18];
    *out++ = Alphabet[group >> 12 & 63];
    *out++ = two ? Alphabet[group >> 6 & 63] : '=';
    *out = '=';
}

void AppendJsString(std::string& to, std::string_view text) {
    constexpr std::string_view Hex = "0123456789abcdef";
    // What goes in as it is: printable ASCII but the quote and the backslash. Runs of it go in
    // whole; most text is nothing else.
    const auto plain = [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; };
    to += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t run = at;
        while (at < text.size() && plain(text[at])) ++at;
        to.append(text, run, at - run);
        if (at == text.size()) break;
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const authoring::Decoded decoded = authoring::DecodeUtf8At(text, at);
            if (decoded.malformed) {
                to += "\\ufffd";
            } else if (decoded.character == 0x2028 || decoded.character == 0x2029) {
                to += decoded.character == 0x2028 ? "\\u2028" : "\\u2029";
            } else {
                to.append(text, at, decoded.length);
            }
            // Malformed bytes move on by the decoder's length too, so the loop ends only if that
            // length is at least 1.
            at += decoded.length;
            continue;
        }
        ++at;
        switch (c) {
            case '"':
                to += "\\\"";
                break;
            case '\\':
                to += "\\\\";
                break;
            case '\n':
                to += "\\n";
                break;
            case '\r':
                to += "\\r";
                break;
            case '\t':
                to += "\\t";
                break;
            default:
                to += "\\u00";
                to += Hex[c >> 4];
                to += Hex[c & 15];
        }
    }
    to += '"';
}

}  // namespace catweb
