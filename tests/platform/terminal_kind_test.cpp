// What each terminal is taken to do: its colours, what its erases and scrolls fill, whether a
// band may move up, and direct colour where COLORTERM says so.
#include "platform/terminal/terminal_kind.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ChooseTerminalKind, GivesEachTerminalWhatItWasSeenToDo) {
    constexpr TerminalKind common = {};
    constexpr TerminalKind basic = {ColourRange::Basic16, true, true, true, false};
    constexpr TerminalKind screen = {ColourRange::Indexed256, false, false, true, false};
    constexpr TerminalKind direct = {ColourRange::Direct, true, true, true, true};
    constexpr TerminalKind indirect = {ColourRange::Indexed256, true, true, true, true};
    struct Case {
        std::string_view term, colorterm;
        TerminalKind kind;
    };
    static constexpr Case cases[] = {
        {"xterm", "", indirect},
        {"xterm-256color", "", indirect},
        {"xterm-256color", "truecolor", direct},
        {"xterm-256color", "24bit", direct},
        {"xterm-256color", "yes", indirect},  // only the two words that say direct colour
        {"xterm-256color", "TRUECOLOR", indirect},
        {"xterm-kitty", "truecolor", {ColourRange::Direct, true, false, true, true}},
        {"xterm-kitty", "", {ColourRange::Indexed256, true, false, true, true}},
        {"alacritty", "truecolor", {ColourRange::Direct, true, true, false, true}},
        {"alacritty-direct", "", {ColourRange::Indexed256, true, true, false, true}},
        {"rxvt-unicode-256color", "truecolor", direct},
        {"st-256color", "truecolor", direct},
        // tmux and GNU screen inherit COLORTERM from the terminal around them.
        {"tmux-256color", "truecolor", common},
        {"screen", "truecolor", screen},
        {"screen-256color", "", screen},
        {"screen.xterm-256color", "", screen},
        {"linux", "truecolor", basic},
        {"linux-16color", "", basic},
        {"vt100", "", basic},
        {"vt220", "", basic},
        {"vt52", "", basic},
        {"dumb", "", basic},
        // Nobody checked these: nothing filled that was not written under its colours, no
        // band moved up, no direct colour.
        {"vt", "", SafeTerminalKind},  // the DEC family is vt and a number
        {"", "truecolor", SafeTerminalKind},
        {"foot", "truecolor", SafeTerminalKind},
        {"wezterm", "", SafeTerminalKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + std::string(c.colorterm));
        EXPECT_EQ(ChooseTerminalKind(c.term, c.colorterm), c.kind);
    }
}

}  // namespace
}  // namespace platform
