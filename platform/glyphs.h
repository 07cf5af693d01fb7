// platform/glyphs.h: the code page 437 glyph of every character byte, as UTF-8.
// A constant table that nothing changes. Every byte has a picture, 00h-1Fh and 7Fh included,
// so no byte of a file can reach the terminal as a control.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

constexpr std::size_t MaxGlyphBytes = 3;  // every glyph lies in the Basic Multilingual Plane

// Indexed by the byte: GlyphTable[static_cast<unsigned char>(c)]. Each line is a row of the
// code page chart, 16 bytes from the one named at its end.
// 00h is a blank like 20h; FFh is NO-BREAK SPACE, which the chart also draws blank.
// clang-format off
inline constexpr std::array<std::string_view, 256> GlyphTable = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",       // 00h
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",       // 10h
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",      // 20h
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",       // 30h
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",       // 40h
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",      // 50h
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",       // 60h
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",       // 70h
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",       // 80h
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",       // 90h
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",       // A0h
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",       // B0h
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",       // C0h
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",       // D0h
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",       // E0h
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",  // F0h
};
// clang-format on

// For each byte, the lowest byte with the same glyph: two bytes look the same on the terminal
// when these are equal (00h and 20h are both blank).
inline constexpr std::array<std::uint8_t, 256> GlyphClass = [] {
    std::array<std::uint32_t, 256> packed{};  // a glyph's UTF-8 bytes in one number
    for (std::size_t byte = 0; byte < 256; ++byte) {
        for (const char c : GlyphTable[byte]) {
            packed[byte] = packed[byte] << 8 | static_cast<unsigned char>(c);
        }
    }
    std::array<std::uint8_t, 256> classes{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        std::size_t lowest = 0;
        while (packed[lowest] != packed[byte]) ++lowest;
        classes[byte] = static_cast<std::uint8_t>(lowest);
    }
    return classes;
}();

}  // namespace platform
