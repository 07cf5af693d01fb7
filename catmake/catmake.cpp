// catmake/catmake.cpp: the command line.
#include "catmake/catmake.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catcheck/report.h"
#include "catmake/outline.h"
#include "catmake/output.h"
#include "catmake/source.h"

namespace catmake {

namespace {
constexpr std::string_view Usage = "usage: catmake [--help] [--version] [-o DIR] SOURCE.md\n";
constexpr std::string_view Help =
    "usage: catmake [--help] [--version] [-o DIR] SOURCE.md\n"
    "\n"
    "Builds a catbrowse catalogue from Markdown: reads SOURCE.md and the files it includes\n"
    "with {{#include PATH}}, and writes katalog.txt and its topic files into DIR (the\n"
    "current directory when none is given). Level-1 headings are the top menu, level 2\n"
    "the menus under them, level 3 the third level under the second top item; the text\n"
    "under each leaf is laid out to 70 columns in code page 437. Messages:\n"
    "\n"
    "  FILE:LINE:COL: error|warning|note: message\n"
    "\n"
    "then a summary line. With an error nothing is written.\n"
    "\n"
    "  -o, --output DIR  write the catalogue into DIR, made when missing\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when the catalogue was written with nothing to warn of, 1 when it was\n"
    "written with warnings, 2 when nothing was written.\n";

struct Arguments {
    std::string directory = ".";
    std::string source;
};

std::optional<int> UsageError(std::ostream& err, const std::string& what) {
    err << "catmake: " << catcheck::Printable(what) << '\n'
        << Usage << "Try 'catmake --help' for more information.\n";
    return 2;
}

// The arguments; or, when the run ends here (help, version, a usage error), the exit code.
std::optional<int> ParseArguments(int argc, char** argv, std::ostream& out, std::ostream& err,
                                  Arguments& arguments) {
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            out << Help;
            return 0;
        } else if (argument == "--version" || argument == "-V") {
            out << "catmake " << CATMAKE_VERSION << '\n';
            return 0;
        } else if ((argument == "-o" || argument == "--output") && i + 1 < argc) {
            arguments.directory = argv[++i];
        } else if (argument.starts_with("--output=")) {
            arguments.directory = argument.substr(9);
        } else if (argument.starts_with("-o") && argument.size() > 2) {
            arguments.directory = argument.substr(2);
        } else if (argument == "-o" || argument == "--output") {
            return UsageError(err, std::string(argument) + " wants a directory");
        } else {
            return UsageError(err, "unknown option '" + std::string(argument) + "'");
        }
    }
    if (operands.size() != 1) {
        return UsageError(err, operands.empty()
                                   ? "no source given"
                                   : "one source at most, not " + std::to_string(operands.size()));
    }
    if (arguments.directory.empty()) return UsageError(err, "-o wants a directory");
    arguments.source = operands.front();
    return std::nullopt;
}
}  // namespace

int RunCatmake(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Arguments arguments;
    if (const std::optional<int> code = ParseArguments(argc, argv, out, err, arguments)) {
        return *code;
    }
    SourceFile source;
    std::string failure;
    if (!ReadSource(arguments.source, source, failure)) {
        err << "catmake: " << catcheck::Printable(arguments.source) << ' ' << failure << '\n';
        return 2;
    }
    Messages messages;
    Outline outline;
    BuildOutline(source, outline, messages);
    const bool written = Count(messages, Severity::Error) == 0 &&
                         WriteFiles(arguments.directory, CatalogueFiles(outline), failure);
    catcheck::PrintFindings(messages, "catmake", err);
    err << "catmake: " << catcheck::CountsPhrase(messages) << '\n';
    if (!written && !failure.empty()) {
        err << "catmake: nothing written: " << catcheck::Printable(failure) << '\n';
    }
    if (!written) return 2;
    return Count(messages, Severity::Warning) > 0 ? 1 : 0;
}

}  // namespace catmake
