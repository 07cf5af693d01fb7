// platform/terminal/present_shared.h: what the presenter's files share: the copy of what the
// terminal last received, with where its cursor is and which colours are in force, the output
// buffer, and the sequences present.cpp lends the cursor's route finder. Only present.cpp,
// cursor_route.cpp and update_plan.cpp include it; the copy is theirs to change.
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

constexpr int Unknown = 0;  // a colour or a cursor coordinate the terminal may hold as it likes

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

inline std::string_view GlyphOf(const Cell& cell) { return GlyphTable[cell.ch]; }

// What the moves cost, in bytes.
constexpr std::size_t DigitCount(int number) { return number < 10 ? 1 : 2; }
constexpr std::size_t MoveBytes(int column, int row) {
    if (column != 1) return 4 + DigitCount(row) + DigitCount(column);
    return row != 1 ? 3 + DigitCount(row) : 3;
}
// CSI n A, B, C or D, with n left out when it is 1.
constexpr std::size_t StepBytes(int count) { return count == 1 ? 3 : 3 + DigitCount(count); }

// present.cpp's pieces of output, each keeping the copy up to date.
void PutMove(Output& out, int column, int row);                // CSI row;col H
void PutStep(Output& out, int count, std::string_view final);  // CSI n final; n left out when 1
void PutGlyph(Output& out, const Cell& cell, int column);
void HideCursorToMove(Output& out);
bool HasColoursInForce(const Cell& cell);

}  // namespace platform
