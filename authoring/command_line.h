// authoring/command_line.h: the command line of a tool, read one way for every tool: its own
// options from a table, -h/--help and -V/--version for all, "--" to end the options, and one
// wording for what is wrong. A run that ends here (help, version, a usage error) ends with
// the exit code it gives.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

// An option of the tool's own: "-o DIR", "-oDIR", "--output DIR" and "--output=DIR" when it
// takes a value; "-q" and "--quiet" alone when not.
struct Option {
    char letter = 0;         // 'o' for -o, or 0 for none
    std::string_view name;   // "output" for --output
    std::string_view wants;  // what its value is, "a directory"; empty: it takes none
};

struct Program {
    std::string_view name;     // begins every line it writes: "catmake: ..."
    std::string_view version;  // --version writes "catmake 1.2.0"
    std::string_view usage;    // the usage line, "usage: catmake [--help] ...\n"
    std::string_view help;     // --help writes it whole
    std::span<const Option> options;
};

// What the command line gave, beyond help and version.
struct Arguments {
    std::vector<std::optional<std::string>> values;  // by the options' places: the last one
                                                     // given, "" for an option without value
    std::vector<std::string> operands;
};

// Reads argv[1..argc-1] in order: help and version end the run at once, with 0, however
// much follows them; an unknown option, or an option without its value, ends it with 2.
// Otherwise gives nothing, and arguments holds what was given.
std::optional<int> ReadCommandLine(const Program& program, int argc, char** argv, std::ostream& out,
                                   std::ostream& err, Arguments& arguments);

// "catmake: what", the usage line and where to find help, on err; gives 2, the exit code.
int UsageError(const Program& program, std::ostream& err, std::string_view what);

}  // namespace authoring
