// catmake/catmake.cpp: the command line.
#include "catmake/catmake.h"

#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/command_line.h"
#include "authoring/report.h"
#include "catmake/book.h"
#include "catmake/markdown.h"
#include "catmake/outline.h"
#include "catmake/output.h"
#include "catmake/source.h"
#include "catmake/watch.h"

namespace catmake {

namespace {
// Takes the program from its arguments to its exit code. RunCatmake guards Run against memory
// running out; Run reads the arguments and calls Build once, or hands it to WatchAndRebuild to be
// called again and again. Build chooses one of three readers by the kind of source, and all of
// them fill the same Outline and Messages, from which the catalogue is written if no error was
// found. Reports go to err; out serves only the reading of the command line.
constexpr std::string_view Usage =
    "usage: catmake [--help] [--version] [-v] [-w] [--clean] [-o DIR]\n"
    "               SOURCE.md|SUMMARY.md|FOLDER\n";
constexpr std::string_view Help =
    "usage: catmake [--help] [--version] [-v] [-w] [--clean] [-o DIR]\n"
    "               SOURCE.md|SUMMARY.md|FOLDER\n"
    "\n"
    "Builds a catbrowse catalogue from Markdown: reads SOURCE.md and the files it includes\n"
    "with {{#include PATH}}, and writes katalog.txt and its topic files into DIR (the\n"
    "current directory when none is given). Level-1 headings are the top menu, level 2\n"
    "the menus under them, level 3 the third level under the second top item; the text\n"
    "under each leaf is laid out to 70 columns in code page 437.\n"
    "\n"
    "{{#include PATH:2:10}} takes lines 2 to 10 of PATH (PATH:2 line 2, PATH::10 lines 1\n"
    "to 10, PATH:2: line 2 to the end). {{#chapters PATH}}, on a line of its own under a\n"
    "menu heading, makes the top headings of the Markdown file PATH items of that menu.\n"
    "Front matter (a first line \"---\", up to \"---\" or \"...\") is skipped, and its\n"
    "title: heads a document that has no level-1 heading.\n"
    "\n"
    "A source named SUMMARY.md, or made only of lists of links, is an mdBook summary: its\n"
    "nested lists are the menus and each linked page a leaf. A FOLDER is a tree: its\n"
    "folders are the top menu, their pages (.md, .markdown, .txt, also .gz) the leaves,\n"
    "titled by their first heading; an index.md or README.md orders a folder's items.\n"
    "See catmake(1). First a line with the counts and what was written, then the errors,\n"
    "then the warnings and notes by file:\n"
    "\n"
    "  FILE:LINE:COL: error|warning|note: message\n"
    "\n"
    "where messages of one kind in a file are one line, with how many more and where.\n"
    "With an error nothing is written.\n"
    "\n"
    "  -o, --output DIR  write the catalogue into DIR, made when missing\n"
    "  -v, --verbose     give every message at every place, none folded into another\n"
    "  -w, --watch       build again whenever the source or a file it includes changes,\n"
    "                    until ended (Ctrl-C); each build gives its report\n"
    "      --clean       remove the topic files an earlier run wrote in DIR that this one\n"
    "                    does not, where nobody has changed them since\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when the catalogue was written with notes at most, 1 when it was\n"
    "written with text lost or shown otherwise than the source has it (warnings), 2 when\n"
    "nothing was written and the catalogue in DIR stays as it was.\n";

// The order matters: ParseArguments reads the values by their index in this table, so an option
// added or moved here must be matched there. A 0 in place of the letter means that the option has
// a long form only, as --clean.
constexpr authoring::Option Options[] = {
    {'o', "output", "a directory"}, {'v', "verbose", ""}, {'w', "watch", ""}, {0, "clean", ""}};
constexpr authoring::Program CommandLine{"catmake", CATMAKE_VERSION, Usage, Help, Options};

struct Arguments {
    // Stays the current directory unless -o gives another.
    std::string directory = ".";
    std::string source;
    bool verbose = false;
    bool watch = false;
    bool clean = false;
};

// The arguments; or, when the run ends here (help, version, a usage error), the exit code.
std::optional<int> ParseArguments(int argc, char** argv, std::ostream& out, std::ostream& err,
                                  Arguments& arguments) {
    authoring::Arguments given;
    if (const std::optional<int> code =
            authoring::ReadCommandLine(CommandLine, argc, argv, out, err, given)) {
        return code;
    }
    // Exactly one operand is taken: none gives "no source given", and three give "one source at
    // most, not 3".
    if (given.operands.size() != 1) {
        return authoring::UsageError(
            CommandLine, err,
            given.operands.empty()
                ? "no source given"
                : "one source at most, not " + std::to_string(given.operands.size()));
    }
    // Indexes follow Options: 0 output, 1 verbose, 2 watch, 3 clean. Only output carries a value;
    // for the others it is enough that the option was given.
    if (given.values[0]) arguments.directory = *given.values[0];
    arguments.verbose = given.values[1].has_value();
    arguments.watch = given.values[2].has_value();
    arguments.clean = given.values[3].has_value();
    arguments.source = given.operands.front();
    // No code means that the run goes on, with arguments filled.
    return std::nullopt;
}

// One build: the exit code it ends with, and into read the files it read.
int Build(const Arguments& arguments, std::ostream& err, std::vector<std::string>& read) {
    // Set before anything can fail, so that a watch has the source to look at even when it could
    // not be read.
    read = {arguments.source};
    SourceFile source;
    std::string failure;
    Messages messages;
    Outline outline;
    std::error_code unknown;
    // The form with an error code does not throw. A path that cannot be examined counts as no
    // directory and goes on to ReadSource, whose failure is then reported.
    if (std::filesystem::is_directory(arguments.source, unknown)) {
        BuildTreeOutline(arguments.source, arguments.directory, outline, messages);
    } else if (!ReadSource(arguments.source, source, failure)) {
        err << "catmake: " << authoring::Printable(arguments.source) << ' ' << failure << '\n';
        return 2;
    } else if (IsSummary(source)) {
        BuildSummaryOutline(source, outline, messages);
    } else {
        BuildOutline(source, outline, messages);
    }
    read = outline.files;
    // A reader that stopped early may have listed no files; the source itself then stands in, so
    // the list is never empty.
    if (read.empty()) read = {arguments.source};
    // One error is enough to leave the directory untouched; warnings and notes do not hold back
    // the write. A failed write leaves its reason in failure, which is still empty here, as a
    // failed read has already returned.
    const WriteResult written = Count(messages, Severity::Error) == 0
                                    ? WriteCatalogue(arguments.directory, outline, outline.files,
                                                     arguments.clean, err, failure)
                                    : WriteResult::NothingWritten;
    // Taken from the outline, not from read, so the source put in for an empty list is not counted
    // as a file read.
    messages.filesRead = static_cast<int>(outline.files.size());
    err << CommandLine.name << ": " << authoring::CountsPhrase(messages);
    if (messages.filesRead > 0) err << " in " << authoring::Counted(messages.filesRead, "file");
    err << (written == WriteResult::NothingWritten ? "; nothing written\n" : "; written\n");
    authoring::PrintRankedFindings(messages, CommandLine.name, arguments.verbose, err);
    // Printed after the findings, so the reason for a failed write ends the report.
    if (!failure.empty()) err << "catmake: " << authoring::Printable(failure) << '\n';
    // The outcome of the write comes before the warnings: nothing written is 2 even with no error
    // among the messages, and a fault in writing is 1 even with no warning. Notes alone give 0.
    if (written == WriteResult::NothingWritten) return 2;
    if (written == WriteResult::WrittenWithFault) return 1;  // its fault is said above
    return Count(messages, Severity::Warning) > 0 ? 1 : 0;
}

int Run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Arguments arguments;
    if (const std::optional<int> code = ParseArguments(argc, argv, out, err, arguments)) {
        return *code;
    }
    // Outlives the single builds: the function given to the watch holds it by reference, and each
    // build replaces its content.
    std::vector<std::string> read;
    if (!arguments.watch) return Build(arguments, err, read);
    return WatchAndRebuild(
        [&] {
            // The exit code of a single build is dropped here; its report has already gone to err,
            // and the run ends with the watch's own code.
            Build(arguments, err, read);
            // Returned after every build, because an edit can change which files the source
            // includes, and so what must be watched.
            return BuildRead{read, arguments.directory};
        },
        err);
}
}  // namespace

// Memory runs out as any failure does: a message and exit 2, never an abort. The parser's
// arena throws std::bad_alloc as the standard library does; what was read is let go as the
// exception leaves. The catalogue is the old one or the new one whole, as katalog.txt is the
// write's one switch point; what a write cut short leaves the next run removes.
int RunCatmake(int argc, char** argv, std::ostream& out, std::ostream& err) {
    try {
        return Run(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        // The parsed documents belong to no object on the stack, so unwinding does not free them.
        // They are released before the message is written, and the message is a plain literal, so
        // no string has to be built for it.
        ReleaseDocuments();
        err << "catmake: out of memory\n";
        return 2;
    }
}

}  // namespace catmake
