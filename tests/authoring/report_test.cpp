// The kinds of findings a ranked report folds together: a message with its numbers and its
// quoted texts left out.
#include "authoring/report.h"

#include <gtest/gtest.h>

namespace authoring {
namespace {

TEST(MessageKind, LeavesOutNumbersAndQuotedTexts) {
    struct Case {
        std::string_view message, kind;
    };
    static constexpr Case cases[] = {
        {"the heading is 72 characters and an item shows 59: shortened to \"Abc 12\"",
         "the heading is # characters and an item shows #: shortened to \"\""},
        {"3,250 Hangul characters transliterated, first at 3:1",
         "# Hangul characters "
         "transliterated, first at #:#"},
        {"1.5 times, not 2.", "# times, not #."},   // a full stop after a number is no decimal
        {"an unclosed \"quote 7", "an unclosed "},  // the rest is one quoted text
        {"no numbers at all", "no numbers at all"},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageKind(c.message), c.kind) << c.message;
}

}  // namespace
}  // namespace authoring
