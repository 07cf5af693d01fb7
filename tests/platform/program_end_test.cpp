#include "platform/program_end.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/test_support.h"

using testsupport::EndCodeOf;

namespace {

TEST(ErrorLine, ReadsAsTheRuntimeErrorOfDos) {
    struct Case {
        int number;
        platform::ErrorLocation where;
        std::string_view line;
    };
    static constexpr Case cases[] = {
        {2, {platform::Service::OpenFile, 2}, "Runtime error 002 at 0001:0002.\r\n"},
        {162, {platform::Service::ReadFile, 0x4B}, "Runtime error 162 at 0002:004B.\r\n"},
        {5, {}, "Runtime error 005 at 0000:0000.\r\n"},
    };
    for (const Case& c : cases) {
        char line[40];
        const int length = platform::FormatErrorLine(c.number, c.where, line);
        EXPECT_EQ(std::string_view(line, static_cast<std::size_t>(length)), c.line);
    }
}

TEST(ErrorLine, ErrorStopWritesTheLineAndEndsWithTheNumber) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(EndCodeOf([] { platform::ErrorStop(152, {platform::Service::Terminal, 6}); }), 152);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Runtime error 152 at 0003:0006.\r\n");
}

}  // namespace
