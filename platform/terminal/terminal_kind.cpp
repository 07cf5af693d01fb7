// platform/terminal/terminal_kind.cpp: TERM's rules.
//
// Colours. No more than 16 colours on the Linux console (whose palette is the PC's), the DEC VT
// family and dumb terminals; every other takes 256.
//
// Erasing. Most terminals fill the cells an erase clears, and the rows a scroll brings in, with
// the background in force (back-colour erase: xterm, VTE, kitty, alacritty, tmux, the Linux
// console). GNU screen fills them with the default colours unless told otherwise (defbce), so
// under TERM screen* only blanks in default colours are erased, and the rows that scroll in are
// painted whole.
#include "platform/terminal/terminal_kind.h"

#include <array>

namespace platform {

namespace {

struct TermRule {
    std::string_view pattern;  // '#' stands for a digit, a final '*' for anything that follows
    TerminalKind kind;
};

constexpr TerminalKind Basic = {ColourRange::Basic16, true};

// The first rule whose pattern matches TERM gives the kind.
constexpr std::array<TermRule, 5> TermRules = {{
    {"linux", Basic},                               // the Linux console
    {"linux-*", Basic},                             // linux-16color and the like
    {"vt#*", Basic},                                // vt52, vt100, vt220 and the rest
    {"dumb", Basic},                                //
    {"screen*", {ColourRange::Indexed256, false}},  // GNU screen, whatever follows the name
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

}  // namespace

TerminalKind ChooseTerminalKind(std::string_view term) {
    for (const TermRule& rule : TermRules) {
        // cppcheck-suppress useStlAlgorithm ; the first rule that matches wins, as the table reads
        if (Matches(term, rule.pattern)) return rule.kind;
    }
    return {};
}

}  // namespace platform
