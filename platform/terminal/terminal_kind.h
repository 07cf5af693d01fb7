// platform/terminal/terminal_kind.h: what the program assumes of the terminal, told by its TERM
// and COLORTERM. Chosen once, at the take-over (tty), and handed to the presenter
// (SetTerminalKind); the kind says only how the terminal shows what it is sent, the colours
// themselves are fixed.
#pragma once

#include <string_view>

namespace platform {

// How the 16 colours of the screen go out.
enum class ColourRange {
    Basic16,     // SGR 30-37, 90-97, 40-47: the terminal's own palette, which its theme sets
    Indexed256,  // the 256-colour cube and grey ramp, the same in every terminal that has them
    Direct,      // SGR 38;2 and 48;2: the PC's own palette, exactly
};

// A TerminalKind{} is the common terminal of today (xterm, VTE, tmux): everything filled with
// the colours in force, every scroll clean. SafeTerminalKind is what a terminal nobody checked
// gets.
struct TerminalKind {
    ColourRange colours = ColourRange::Indexed256;
    // An erase (CSI K, CSI n X) fills the cells it clears with the background in force.
    // Without, only blanks in default colours are erased.
    bool eraseFillsInForce = true;
    // The rows a scroll brings in (CSI M, CSI L, ESC M) are filled with the background in
    // force. Without, a scroll goes out under the default colours, which every terminal fills
    // them with then, and their cells are painted from there.
    bool scrollFillsInForce = true;
    // The lines a region not at row 1 moves up out of itself are gone. Without, they go into
    // the terminal's history, and no band of rows is moved up: the rows are painted again.
    bool upScrollsKeepHistoryClean = true;
    // SGR 38;2 and 48;2 are taken, where COLORTERM says so.
    bool takesDirectColour = false;
    friend bool operator==(const TerminalKind&, const TerminalKind&) = default;
};

constexpr TerminalKind SafeTerminalKind = {ColourRange::Indexed256, false, false, false, false};

// The kind of the terminal named term, with COLORTERM colorterm: the first entry of the table
// whose pattern matches term, else SafeTerminalKind; direct colour where the entry takes it and
// colorterm is "truecolor" or "24bit".
TerminalKind ChooseTerminalKind(std::string_view term, std::string_view colorterm);

}  // namespace platform
