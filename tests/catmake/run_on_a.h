// tests/catmake/run_on_a.h: the run several of catmake's tests make: catmake in-process on a.md
// of the test's directory into out/, and the messages it gives without its summary line; and
// the messages they meet most, to be put after a place; and laid-out lines as a reader sees them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catmake/catmake.h"
#include "platform/glyphs.h"
#include "tests/support/test_support.h"

namespace catmaketest {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

inline std::vector<std::string> MessagesOfRunOnA() {
    const testsupport::Outcome outcome =
        testsupport::RunTool(catmake::RunCatmake, "catmake", {"-o", "out", "a.md"});
    std::vector<std::string> messages = testsupport::LinesOf(outcome.err);
    if (!messages.empty()) messages.erase(messages.begin());  // the summary comes first
    return messages;
}

// A line given a leading space, and an em dash written as a hyphen: after "FILE:LINE:COL".
constexpr std::string_view Guard =
    ": note: 1 line beginning with \"=\" given a leading space, the first here: catbrowse "
    "takes a line that begins with \"=\" as the end of the section";
constexpr std::string_view Dash =
    ": note: 1 typographic character written in plain form, the first here: \"\xE2\x80\x94\" "
    "as \"-\"";

inline std::string At(std::string_view place, std::string_view message) {
    return std::string(place) + std::string(message);
}

// The lines as the viewer shows them, in UTF-8, joined by "\n": box characters read as
// themselves, and a failing comparison prints the two pictures.
inline std::string Shown(const std::vector<std::string>& lines) {
    std::string shown;
    for (const std::string& line : lines) {
        if (&line != &lines.front()) shown += '\n';
        for (const char byte : line)
            shown += platform::GlyphTable[static_cast<unsigned char>(byte)];
    }
    return shown;
}

// Whether every line is one the viewer shows as written: at most 70 characters, no "=" that
// would end the section, no control byte.
inline testing::AssertionResult ViewerLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const bool control = std::any_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
        });
        if (line.size() > 70 || line.starts_with("=") || control) {
            return testing::AssertionFailure()
                   << "a line the viewer cuts or misreads: \"" << Shown({line}) << "\" in\n"
                   << Shown(lines);
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace catmaketest
