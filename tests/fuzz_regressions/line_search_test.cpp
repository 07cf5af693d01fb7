// Found by fuzz/line_reader_fuzz.cpp: SkipToLineStartingWith must find exactly the line a loop
// of ReadLine finds, whatever bytes the prefix holds.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text_file.h"
#include "tests/support/test_support.h"

using namespace std::literals;

namespace {

platform::TextFile fast;  // 128 KiB each: too big for the stack of a test
platform::TextFile slow;

class LineSearchRegression : public testsupport::ScratchDirectory {
protected:
    void TearDown() override {
        platform::CloseText(fast);
        platform::CloseText(slow);
        ScratchDirectory::TearDown();
    }
};

bool SkipLineByLine(platform::TextFile& file, std::string_view prefix) {
    for (;;) {
        if (platform::ReadLine(file).View().substr(0, prefix.size()) == prefix) return true;
        if (platform::AtEnd(file)) return false;
    }
}

TEST_F(LineSearchRegression, APrefixWithALineEndByteMatchesOnlyWhatTheLineLoopMatches) {
    struct Case {
        std::string_view name, bytes, prefix;
    };
    static constexpr Case cases[] = {
        // The LF of a CR LF belongs to the line end, so no line starts with it.
        {"LF right after CR LF's CR", "x\r\nabc\r\n", "\n"},
        {"LF and more after CR LF's CR", "x\r\nabc\r\n", "\nab"},
        // No line holds a CR, so a prefix with one matches none.
        {"CR inside the prefix", "a\r\nb\r\n", "a\r"},
        {"CR first in the prefix", "a\r\rb\r\n", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("f.txt", c.bytes);
        platform::OpenText(fast, "f.txt");
        platform::OpenText(slow, "f.txt");
        const bool found = SkipLineByLine(slow, c.prefix);
        EXPECT_EQ(platform::SkipToLineStartingWith(fast, c.prefix), found);
        EXPECT_EQ(platform::ReadLine(fast).View(), platform::ReadLine(slow).View());
        EXPECT_EQ(platform::AtEnd(fast), platform::AtEnd(slow));
    }
}

}  // namespace
