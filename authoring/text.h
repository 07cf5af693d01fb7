// authoring/text.h: the small words of text that both tools need: a blank line, a number in
// hexadecimal, and names and text quoted so that no byte of them can steer the terminal or the
// editor that shows a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace authoring {

// A line that holds nothing but spaces, or nothing at all.
inline bool IsBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Messages name characters in capitals ("U+2014", "byte E9"); escapes are in small letters,
// as C writes them ("\x1b").
enum class HexLetters { Upper, Lower };
// value in hexadecimal digits, at least `least` of them: "2014", "E9".
std::string Hexadecimal(std::uint32_t value, std::size_t least,
                        HexLetters letters = HexLetters::Upper);

// text in double quotes as the screen shows it: bytes 80h-FFh as their code page 437 glyphs,
// control bytes as \xNN.
std::string Quoted(std::string_view text);
// text in double quotes as it stands (it is UTF-8 already), control bytes as \xNN.
std::string QuotedRaw(std::string_view text);
// text as it stands, but for every byte that could steer a terminal: C0 controls, DEL, C1
// controls raw or in UTF-8, and bytes that are no well-formed UTF-8, each as \xNN; the
// characters that turn a line around, break it or hide in it (U+202E, U+2028, U+200B, U+FEFF
// and their kin) as \u{202e}. Every name and message goes out through it.
std::string Printable(std::string_view text);

}  // namespace authoring
