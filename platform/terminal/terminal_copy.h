// platform/terminal/terminal_copy.h: the presenter's copy of what the terminal last received, with
// where its cursor is and which colours are in force, and the pieces of output every part of the
// presenter sends through, each keeping the copy true. Only the presenter's own files
// (cursor_route, paint, update_plan, present) use the copy and the output; present.h includes this
// header for what an update asks for, PresentCursor and BellCapacity.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cells.h"
#include "platform/glyphs.h"
#include "platform/terminal/terminal_kind.h"

namespace platform {

// ---------------------------------------------------------------------------------------------
// What an update asks for

// The console cursor as the terminal should show it.
struct PresentCursor {
    int column = 1;  // 1-based; 81 after a write into column 80, which shows no cursor
    int row = 1;
    bool hidden = false;
};

// Bells past this many in one update are dropped: the terminal would only run them together.
constexpr int BellCapacity = 16;

// ---------------------------------------------------------------------------------------------
// The copy

constexpr int Unknown = 0;  // a colour or a cursor coordinate the terminal may hold as it likes

// The colours in force, as the terminal holds them; else Unknown.
constexpr int DefaultColour = 1;
constexpr int IndexedBase = 1000;  // 1000 + n: index n of 256; below it, the SGR number
constexpr int DirectBase = 2000;   // 2000 + n: PC colour n by direct colour

enum class Visibility { Unsure, Hidden, Shown };

struct TerminalData {
    ScreenCells cells{};  // what each visible cell shows, unless forgotten
    bool forgotten = true;
    int width = ScreenWidth;  // the part of the screen that fits
    int height = ScreenHeight;
    bool sizeKnown = false;  // a guessed size may exceed the real one: no region is safe then
    bool wider = false;      // columns beyond 80 exist, blank in default colours
    bool inRegion = false;   // a scrolling region of ours is set: moves down could stop at it
    TerminalKind kind;
    int foreground = Unknown;  // the colours in force
    int background = Unknown;
    int column = Unknown;  // where the next glyph lands
    int row = Unknown;
    Visibility cursor = Visibility::Unsure;
};
extern TerminalData terminal;

constexpr Cell BlankCell = {' ', 0x07};  // what an erase leaves: a space in default colours

// ---------------------------------------------------------------------------------------------
// The output

// The caller's buffer. Once a piece does not fit, it and all after it are dropped, with what
// went before it of the same sequence, and the copy is forgotten, as the terminal did not get
// what it shows. Without bytes it only counts.
struct Output {
    char* bytes;
    std::size_t capacity;
    std::size_t length = 0;
    bool overflowed = false;
    std::size_t sequenceStart = 0;
    bool inSequence = false;

    // A sequence put in pieces goes out whole or not at all.
    void BeginSequence() {
        sequenceStart = length;
        inSequence = true;
    }
    void EndSequence() { inSequence = false; }

    void Put(std::string_view piece) {
        if (overflowed) return;
        if (piece.size() > capacity - length) {
            overflowed = true;
            if (inSequence) length = sequenceStart;
            return;
        }
        if (bytes != nullptr) std::copy(piece.begin(), piece.end(), bytes + length);
        length += piece.size();
    }
    void PutNumber(int number) {
        std::array<char, 12> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
        Put({digits.data(), static_cast<std::size_t>(result.ptr - digits.data())});
    }
};

constexpr std::string_view IndexByte = "\n";  // raw mode: no CR is added on the way out
constexpr std::string_view HideCursorSequence = "\x1b[?25l";

inline std::string_view GlyphOf(const Cell& cell) { return GlyphTable[cell.ch]; }

// Attribute 07h, light grey on black, blink aside: shown in the terminal's default colours.
inline bool IsNormal(std::uint8_t attr) { return (attr & 0x7F) == 0x07; }

// What the moves cost, in bytes.
constexpr std::size_t DigitCount(int number) { return number < 10 ? 1 : 2; }
constexpr std::size_t MoveBytes(int column, int row) {
    if (column != 1) return 4 + DigitCount(row) + DigitCount(column);
    return row != 1 ? 3 + DigitCount(row) : 3;
}
// CSI n A, B, C or D, with n left out when it is 1.
constexpr std::size_t StepBytes(int count) { return count == 1 ? 3 : 3 + DigitCount(count); }

// The pieces of output, each keeping the copy up to date.
void PutMove(Output& out, int column, int row);                // CSI row;col H
void PutStep(Output& out, int count, std::string_view final);  // CSI n final; n left out when 1
void PutColours(Output& out, std::uint8_t attr);               // SGR, only for what changes
void PutGlyph(Output& out, const Cell& cell, int column);
void HideCursorToMove(Output& out);
bool HasColoursInForce(const Cell& cell);

}  // namespace platform
