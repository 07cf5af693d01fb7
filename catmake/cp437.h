// catmake/cp437.h: text in UTF-8 written as code page 437 bytes, through the glyph table that
// catbrowse shows them with, so that every character shows as the author wrote it or as the
// nearest form the code page has. No control byte is ever written: 00h-1Fh and 7Fh show as
// glyphs in catbrowse, but a checker and DOS take some of them as controls, so the characters
// those glyphs stand for are written as replacements too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace catmake {

// The byte that catbrowse shows as c, or 0 when there is none to write: c is not in the code
// page, or its byte is 00h-1Fh or 7Fh.
unsigned char ByteFor(char32_t c);

// What is written for a character alone, in code page 437 bytes: its byte where it has one;
// else its letter without accents ("e" for "ē"), "-" for dashes, straight quotes for curly
// ones, "..." for an ellipsis, and so on; a letter of another script in Latin letters ("l"
// for "λ"); a symbol without a near form as its Unicode name in brackets ("[GRINNING FACE]");
// "?" where there is none of these; nothing for a form feed, a combining mark (the letter
// before it is written) or an invisible character such as U+200B.
std::string ReplacementFor(char32_t c);

// UTF-8 text as code page 437 bytes: each character as its byte or its replacement, each byte
// of malformed UTF-8 as one "?". A run of letters of another script is transliterated as a
// whole, as ICU takes words ("안녕" as "annyeong"), with a space between it and the Latin
// words beside it where the script writes none (Han, the kana). The result's length is the
// columns it takes on the screen.
std::string ToCp437(std::string_view utf8);

// How a character that is not written as itself is written, as the messages group them.
enum class ReplacementKind {
    Transliterated,  // a letter of another script, in Latin letters: Replacement::script's
    NearestLetter,   // a Latin letter the code page lacks, as the nearest it has
    NearSymbol,      // a symbol as a form that stands for it: "3/4" for "¾", "H" for "♥"
    Named,           // a character without a near form, as its Unicode name in brackets
    Typographic,     // a dash, quote, space, ellipsis and the like, as the ASCII it stands for
    Invisible,       // left out, as nothing shows for it: U+200B, U+FEFF, U+202E
    Mark,            // left out: a mark the code page cannot put on the letter before it
    Unknown,         // "?": no form at all
    Malformed,       // a byte of malformed UTF-8, as "?"
};

// The characters of one kind (of one script, where transliterated) in a source.
struct Replacement {
    ReplacementKind kind = ReplacementKind::Unknown;
    int script = 0;       // ICU's code of the script, for Transliterated
    int line = 0;         // where the first stands, 1-based
    int column = 0;       // in characters, a malformed byte as one; 1-based
    int count = 0;        // characters, or for Malformed bytes
    std::string first;    // the first as the source has it: a word for Transliterated, a byte
                          // for Malformed, else a character
    std::string written;  // what is written for it, in code page 437 bytes
};

// Every kind of replacement in a source file in UTF-8, once each, in the order of their first
// places. Line ends (LF, CR LF, CR), tabs and form feeds are no replacements: the text's
// layout takes care of them (a form feed, a page break, ends a line of plain text).
std::vector<Replacement> FindReplacements(std::string_view utf8);

}  // namespace catmake
