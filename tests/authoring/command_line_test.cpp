// tests/authoring/command_line_test.cpp: the command-line loop that every tool reads its
// arguments with, on a tool of the test's own.
#include "authoring/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace authoring {
namespace {

constexpr Option Options[] = {{'o', "output", "a directory"}, {'q', "quiet", {}}};
constexpr Program Tool{"tool", "1.0", "usage: tool [-q] [-o DIR] FILE\n", "Help text.\n", Options};

// What a run gave, on a line: the exit code when it ended, or each option's value and the
// operands; then what it wrote.
std::string Outcome(std::vector<std::string> argv) {
    argv.insert(argv.begin(), "tool");
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    std::ostringstream out, err;
    Arguments arguments;
    const std::optional<int> code = ReadCommandLine(Tool, static_cast<int>(pointers.size()),
                                                    pointers.data(), out, err, arguments);
    std::string outcome;
    if (code) {
        outcome = "exit " + std::to_string(*code);
    } else {
        for (std::size_t k = 0; k < arguments.values.size(); ++k) {
            if (arguments.values[k])
                outcome += "--" + std::string(Options[k].name) + "=" + *arguments.values[k] + " ";
        }
        for (const std::string& operand : arguments.operands) outcome += "[" + operand + "]";
    }
    if (!out.str().empty()) outcome += " out: " + out.str();
    if (!err.str().empty()) outcome += " err: " + err.str();
    return outcome;
}

TEST(CommandLine, ReadsOptionsFromTheToolsTable) {
    const std::string unknown =
        "\nusage: tool [-q] [-o DIR] FILE\nTry 'tool --help' for more information.\n";
    struct Case {
        std::vector<std::string> argv;
        std::string outcome;
    };
    const Case cases[] = {
        {{}, ""},
        {{"a", "-", "b"}, "[a][-][b]"},  // "-" alone is an operand: standard input's name
        {{"-o", "d", "x"}, "--output=d [x]"},
        {{"-od", "x"}, "--output=d [x]"},
        {{"--output=d"}, "--output=d "},
        {{"--output", "d"}, "--output=d "},
        {{"-o", "a", "-q", "--output=b"}, "--output=b --quiet= "},  // the last one counts
        {{"-o", "--help"}, "--output=--help "},                     // a value is taken as it is
        {{"--", "-o", "--help"}, "[-o][--help]"},
        {{"--help", "--bogus"}, "exit 0 out: Help text.\n"},  // the first that ends the run
        {{"-h"}, "exit 0 out: Help text.\n"},
        {{"x", "-V"}, "exit 0 out: tool 1.0\n"},
        {{"--version"}, "exit 0 out: tool 1.0\n"},
        {{"--bogus", "-h"}, "exit 2 err: tool: unknown option '--bogus'" + unknown},
        {{"-x"}, "exit 2 err: tool: unknown option '-x'" + unknown},
        {{"-qx"}, "exit 2 err: tool: unknown option '-qx'" + unknown},  // no bundling
        {{"-hV"}, "exit 2 err: tool: unknown option '-hV'" + unknown},
        {{"--quiet=1"}, "exit 2 err: tool: unknown option '--quiet=1'" + unknown},
        {{"--help=1"}, "exit 2 err: tool: unknown option '--help=1'" + unknown},
        {{"--out"}, "exit 2 err: tool: unknown option '--out'" + unknown},  // no abbreviations
        {{"--\x1b[2J"}, "exit 2 err: tool: unknown option '--\\x1b[2J'" + unknown},
        {{"x", "-o"}, "exit 2 err: tool: -o wants a directory" + unknown},
        {{"-o", ""}, "exit 2 err: tool: -o wants a directory" + unknown},
        {{"--output="}, "exit 2 err: tool: --output wants a directory" + unknown},
        {{"--output"}, "exit 2 err: tool: --output wants a directory" + unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        EXPECT_EQ(Outcome(c.argv), c.outcome);
    }
}

TEST(CommandLine, AUsageErrorSaysWhereHelpIs) {
    std::ostringstream err;
    EXPECT_EQ(UsageError(Tool, err, "one file at most, not 2"), 2);
    EXPECT_EQ(err.str(),
              "tool: one file at most, not 2\nusage: tool [-q] [-o DIR] FILE\n"
              "Try 'tool --help' for more information.\n");
}

}  // namespace
}  // namespace authoring
