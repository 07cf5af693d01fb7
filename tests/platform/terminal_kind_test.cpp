// TERM's rules: the colour range and back-colour erase each terminal is taken to have.
#include "platform/terminal/terminal_kind.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ColourRange, TakesTheBasic16OnlyWhereTheTerminalHasNoMore) {
    struct Case {
        std::string_view term;
        ColourRange range;
    };
    static constexpr Case cases[] = {
        {"xterm", ColourRange::Indexed256},
        {"xterm-256color", ColourRange::Indexed256},
        {"screen", ColourRange::Indexed256},
        {"tmux-256color", ColourRange::Indexed256},
        {"rxvt-unicode", ColourRange::Indexed256},
        {"vte", ColourRange::Indexed256},
        {"vt", ColourRange::Indexed256},  // the DEC family is vt and a number
        {"", ColourRange::Indexed256},
        {"linux", ColourRange::Basic16},
        {"linux-16color", ColourRange::Basic16},
        {"vt100", ColourRange::Basic16},
        {"vt220", ColourRange::Basic16},
        {"vt52", ColourRange::Basic16},
        {"dumb", ColourRange::Basic16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(ChooseTerminalKind(c.term).colours, c.range);
    }
}

TEST(BackColourErase, IsLeftOutOnlyUnderGnuScreen) {
    struct Case {
        std::string_view term;
        bool fills;
    };
    static constexpr Case cases[] = {
        {"xterm-256color", true},
        {"tmux-256color", true},
        {"linux", true},
        {"alacritty", true},
        {"screen", false},
        {"screen-256color", false},
        {"screen.xterm-256color", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTerminalKind(c.term).backColourErase, c.fills) << c.term;
}

}  // namespace
}  // namespace platform
