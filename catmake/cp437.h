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

// What is written for a character that ByteFor has no byte for, in code page 437 bytes: its
// letter without accents ("e" for "ē"), "-" for dashes, straight quotes for curly ones, "..."
// for an ellipsis, and so on; "?" where there is no near form; nothing for a form feed, a
// combining mark (the letter before it is written) or an invisible character such as U+200B.
// A character that has a byte gets that byte.
std::string ReplacementFor(char32_t c);

// UTF-8 text as code page 437 bytes: each character as its byte or its replacement, each byte
// of malformed UTF-8 as one "?". The result's length is the columns it takes on the screen.
std::string ToCp437(std::string_view utf8);

// A character of a source that is not written as itself.
struct Replacement {
    char32_t character = 0;  // for malformed UTF-8, the first byte that is not
    bool malformed = false;
    int line = 0;         // where it first stands, 1-based
    int column = 0;       // in characters, a malformed byte as one; 1-based
    int count = 0;        // how often it stands in the source
    std::string written;  // what is written for it, in code page 437 bytes
};

// Every character of a source file in UTF-8 that ToCp437 does not write as itself, once each,
// in the order of their first places; a byte of malformed UTF-8 likewise, once per byte value.
// Line ends (LF, CR LF, CR), tabs and form feeds are no such characters: the text's layout
// takes care of them (a form feed, a page break, ends a line of plain text).
std::vector<Replacement> FindReplacements(std::string_view utf8);

}  // namespace catmake
