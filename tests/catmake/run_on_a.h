// tests/catmake/run_on_a.h: the run several of catmake's tests make: catmake in-process on a.md
// of the test's directory into out/, and the messages it gives without its summary line.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "catmake/catmake.h"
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

}  // namespace catmaketest
