// platform/terminal/terminal_kind.h: what the terminal can show, told by its TERM. Chosen once,
// at the take-over (tty), and handed to the presenter (SetTerminalKind); TERM says only what
// the terminal can show, the colours themselves are fixed.
#pragma once

#include <string_view>

namespace platform {

// How the 16 colours of the screen go out.
enum class ColourRange {
    Basic16,     // SGR 30-37, 90-97, 40-47: the terminal's own palette, which its theme sets
    Indexed256,  // the 256-colour cube and grey ramp, the same in every terminal that has them
};

struct TerminalKind {
    ColourRange colours = ColourRange::Indexed256;
    // The terminal fills the cells an erase clears, and the rows a scroll brings in, with the
    // background in force (back-colour erase). Without it, only blanks in default colours are
    // erased, and rows that scroll in are painted whole.
    bool backColourErase = true;
    friend bool operator==(const TerminalKind&, const TerminalKind&) = default;
};

// The kind of the terminal named term. Every terminal not named in its table takes 256 colours
// and back-colour erase, as a TerminalKind does at start.
TerminalKind ChooseTerminalKind(std::string_view term);

}  // namespace platform
