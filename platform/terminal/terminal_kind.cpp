// platform/terminal/terminal_kind.cpp: what each terminal is taken to do, by TERM, and how that
// was found out.
//
// Four questions decide how an update may go out (terminal_kind.h): whether an erase fills with
// the colours in force (back-colour erase), whether the rows a scroll brings in are filled with
// them, whether a band moved up leaves a line in the history, and whether direct colour is
// taken. A terminal's terminfo entry is no guide: kitty's and st's claim no bce though their
// erases fill, and terminals differ between erases and scrolls. So each entry says what the
// terminal was seen to do, and a terminal nobody looked at gets the answers that hold on any:
// only blanks in default colours erased, scrolls under the default colours, no band moved up.
#include "platform/terminal/terminal_kind.h"

#include <array>

namespace platform {

namespace {

struct TermRule {
    std::string_view pattern;  // '#' stands for a digit, a final '*' for anything that follows
    TerminalKind kind;
};

// Everything filled with the colours in force and every scroll clean; without direct colour
// and with it.
constexpr TerminalKind Common = {};
constexpr TerminalKind CommonDirect = {ColourRange::Indexed256, true, true, true, true};
constexpr TerminalKind Basic = {ColourRange::Basic16, true, true, true, false};

// The first rule whose pattern matches TERM gives the kind.
constexpr std::array<TermRule, 11> TermRules = {{
    // The Linux console: its palette is the PC's, so its 16 colours are the right ones; bce
    // in its terminfo entry and on screen.
    {"linux", Basic},
    {"linux-*", Basic},  // linux-16color and the like
    // The DEC VT family and dumb terminals show no colour; nothing else is asked of them.
    {"vt#*", Basic},
    {"dumb", Basic},
    // GNU screen fills erased and scrolled-in cells with the default colours unless told
    // otherwise (defbce), and screen 4 shows no direct colour, whatever COLORTERM the terminal
    // around it set. The screens test runs the program under it.
    {"screen*", {ColourRange::Indexed256, false, false, true, false}},
    // tmux fills as xterm does (every end-to-end test compares its cells). It passes direct
    // colour on only where its own terminal is set up to take it, which the program cannot
    // see; elsewhere it takes the nearest of its 256, brown as AF5F00, under which the bar
    // reads 4.4:1.
    {"tmux*", Common},
    // kitty 0.26: erases fill with the colours in force, but the rows a scroll brings in are
    // filled with the default background. Direct colour exact. Seen in screenshots under Xvfb.
    {"xterm-kitty", {ColourRange::Indexed256, true, false, true, true}},
    // xterm itself (the look test), and VTE, konsole and most others that call themselves
    // xterm-256color. Direct colour exact in xterm 379, seen in a screenshot.
    {"xterm*", CommonDirect},
    // alacritty 0.11: every line an up-scroll removes goes into its history, whatever the
    // region (CSI M, CSI S, LF at the bottom margin alike); scrolls down keep it clean. Seen
    // in screenshots under Xvfb, scrolled back. Direct colour exact.
    {"alacritty*", {ColourRange::Indexed256, true, true, false, true}},
    // rxvt-unicode 9.30 and st 0.9 fill erased and scrolled-in cells with the colours in
    // force (st though its terminfo entry claims no bce), and show direct colour exactly. Seen
    // in screenshots under Xvfb.
    {"rxvt-unicode*", CommonDirect},
    {"st*", CommonDirect},
}};

constexpr bool Matches(std::string_view term, std::string_view pattern) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] == '*') return true;
        if (k == term.size()) return false;
        const bool digit = term[k] >= '0' && term[k] <= '9';
        if (pattern[k] == '#' ? !digit : pattern[k] != term[k]) return false;
    }
    return term.size() == pattern.size();
}

TerminalKind FindKind(std::string_view term) {
    for (const TermRule& rule : TermRules) {
        // cppcheck-suppress useStlAlgorithm ; the first rule that matches wins, as the table reads
        if (Matches(term, rule.pattern)) return rule.kind;
    }
    return SafeTerminalKind;
}

}  // namespace

TerminalKind ChooseTerminalKind(std::string_view term, std::string_view colorterm) {
    TerminalKind kind = FindKind(term);
    if (kind.takesDirectColour && (colorterm == "truecolor" || colorterm == "24bit")) {
        kind.colours = ColourRange::Direct;
    }
    return kind;
}

}  // namespace platform
