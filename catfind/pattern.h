// catfind/pattern.h: the one pattern of a run, compiled by PCRE2 in UTF mode with Unicode
// properties, matched against one line at a time. Owns the compiled pattern and its match
// data; CompilePattern replaces them, the rest only uses them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace catfind {

struct PatternOptions {
    bool caseless = false;  // -i: Unicode case folding
    bool fixed = false;     // -F: the pattern is a string, every character itself
    bool words = false;     // -w: a match stands between two non-word characters
};

// What any match must contain, found in a topic file's raw bytes before its sections are
// read: printable ASCII other than the space, whose bytes are the same in the file and in the
// text decoded from code page 437 (no glyph's UTF-8 holds an ASCII byte, and only 00h, which
// shows as a blank, decodes to one). Every one of texts is in any match; none when the
// pattern has no such literal.
struct Literal {
    std::vector<std::string> texts;
    bool caseless = false;
    std::size_t sought = 0;  // the index of the one FindLiteral looks for: the longest
    // A line that holds it matches: -F, as typed, of literal bytes alone.
    bool isMatch = false;
};

// Compiles the pattern; on failure gives false and the message with its offset.
bool CompilePattern(std::string_view pattern, const PatternOptions& options, std::string& error);

// Frees the compiled pattern; CompilePattern first frees the one before.
void ReleasePattern();

// The pattern as PCRE2 gets it: -F escapes every ASCII character that is not a letter or a
// digit, so that -w can wrap any pattern in (?<!\w)(?:...)(?!\w).
std::string PatternSource(std::string_view pattern, const PatternOptions& options);

// The literal of the pattern last compiled.
const Literal& RequiredLiteral();

// Whether a line's bytes, as the file has them, hold every required literal other than the
// sought one, which the caller found in it: a line that does not is no match, and goes
// undecoded.
bool LineHoldsOtherLiterals(std::string_view line);

// Where in bytes, as a file has them, the sought literal first occurs; bytes.size() when it
// does not, or when there is no literal.
std::size_t FindLiteral(std::string_view bytes);

// Whether the pattern matches somewhere in subject, a line of UTF-8.
bool MatchesLine(std::string_view subject);
// The first match at or after from: its start and end; false when there is none.
bool NextMatch(std::string_view subject, std::size_t from, std::size_t& start, std::size_t& end);

// Whether every required literal occurs in the bytes fd gives from its current offset to its end,
// read in blocks. True too when the file cannot be read: its reader then reports the failure.
bool LiteralInFile(int fd);

}  // namespace catfind
