// catcheck/catcheck.cpp: the command line, the visit to DIR, and the files that no leaf opens.
#include "catcheck/catcheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/menu_list.h"
#include "catcheck/catalogue_check.h"
#include "catcheck/context.h"
#include "catcheck/topic_check.h"
#include "platform/program_end.h"

namespace catcheck {

namespace {
constexpr std::string_view Usage = "usage: catcheck [--help] [--version] [DIR]\n";
constexpr std::string_view Help =
    "usage: catcheck [--help] [--version] [DIR]\n"
    "\n"
    "Checks the catalogue DIR/katalog.txt (DIR is the current directory when none is given)\n"
    "and every topic file its items open, reading them exactly as catbrowse does, and\n"
    "reports what catbrowse would show otherwise than the author most likely meant:\n"
    "line ends, lists no menu reaches, texts and names cut short, items that open a\n"
    "missing file or section, lines the viewer cuts or never shows. One finding a line:\n"
    "\n"
    "  FILE:LINE: error|warning|note: what catbrowse does, and what to change\n"
    "\n"
    "then a summary line. No file is written.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when nothing but notes was found, 1 when there were errors or\n"
    "warnings, 2 when the check could not run.\n";

// The loaders end the program on a file failure. catcheck looks at each file before they open
// it, so this is only a net that brings such an end back here instead of ending catcheck.
struct ReaderStopped {
    int code;
};
[[noreturn]] void ThrowReaderStopped(int code) { throw ReaderStopped{code}; }

struct ProgramEndHookScope {
    ProgramEndHookScope() { platform::SetProgramEndHook(ThrowReaderStopped); }
    ~ProgramEndHookScope() { platform::SetProgramEndHook(nullptr); }
    ProgramEndHookScope(const ProgramEndHookScope&) = delete;
    ProgramEndHookScope& operator=(const ProgramEndHookScope&) = delete;
};

// catbrowse opens every file by a name relative to the current directory, so the check runs
// inside DIR; the caller's directory comes back afterwards.
struct DirectoryVisit {
    int home = -1;
    int failure = 0;
    explicit DirectoryVisit(const std::string& directory) {
        home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (chdir(directory.c_str()) != 0) failure = errno;
    }
    ~DirectoryVisit() {
        if (home < 0) return;
        if (failure == 0) {
            // Back into a directory held open all along: nothing is left to do if even that fails.
            [[maybe_unused]] const int back = fchdir(home);
        }
        close(home);
    }
    DirectoryVisit(const DirectoryVisit&) = delete;
    DirectoryVisit& operator=(const DirectoryVisit&) = delete;
};

// Topic files of DIR that no leaf can open. False when DIR cannot be listed.
bool CheckUnopenedFiles(Context& context) {
    std::set<std::pair<dev_t, ino_t>> opened;
    for (const std::string& file : context.namedFiles) {
        struct stat info;
        if (stat(file.c_str(), &info) == 0) opened.insert({info.st_dev, info.st_ino});
    }
    std::error_code error;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.ends_with(".txt") || name == CatalogueFile) continue;
        if (!entry->is_regular_file(error)) continue;
        names.push_back(name);
    }
    if (error) return false;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat info;
        if (stat(name.c_str(), &info) != 0 || opened.count({info.st_dev, info.st_ino}) > 0) {
            continue;
        }
        std::string message = "no item opens this file";
        const std::size_t stem = name.size() - 4;
        if (stem > static_cast<std::size_t>(catalogue::FileNameCapacity)) {
            message += "; its name has " + std::to_string(stem) + " characters before \".txt\", " +
                       "and an item's file name keeps only " +
                       std::to_string(catalogue::FileNameCapacity);
        }
        AddFinding(context.report, name, 1, Severity::Note, message);
    }
    return true;
}

std::string CataloguePath(std::string directory) {
    if (directory == ".") return std::string(CatalogueFile);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (directory != "/") directory += '/';
    return directory + std::string(CatalogueFile);
}
}  // namespace

int RunCatcheck(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                out << Help;
                return 0;
            } else if (argument == "--version" || argument == "-V") {
                out << "catcheck " << CATCHECK_VERSION << '\n';
                return 0;
            } else {
                err << "catcheck: unknown option '" << argument << "'\n"
                    << Usage << "Try 'catcheck --help' for more information.\n";
                return 2;
            }
            continue;
        }
        operands.emplace_back(argument);
    }
    if (operands.size() > 1) {
        err << "catcheck: one directory at most, not " << operands.size() << "\n" << Usage;
        return 2;
    }
    const std::string directory = operands.empty() ? "." : operands.front();

    const DirectoryVisit visit(directory);
    if (visit.failure != 0) {
        err << "catcheck: cannot enter " << directory << ": " << std::strerror(visit.failure)
            << '\n';
        return 2;
    }
    Context context;
    NameFile(context.report, CatalogueFile);
    if (const int failure = ReadFileFacts(std::string(CatalogueFile), context.catalogueFacts);
        failure != 0) {
        err << "catcheck: " << CataloguePath(directory) << ' ' << FailurePhrase(failure) << '\n';
        return 2;
    }
    ++context.report.filesRead;

    const ProgramEndHookScope hook;
    try {
        if (CheckBytes(context.catalogueFacts, CatalogueFile, FileRole::Catalogue,
                       context.report)) {
            CheckCatalogue(context);
        }
        if (!CheckUnopenedFiles(context)) {
            PrintReport(context.report, out);
            err << "catcheck: cannot list the files of " << directory
                << ", so topic files that no item opens were not looked for\n";
            return 2;
        }
    } catch (const ReaderStopped& stopped) {
        // The reader has written its "Runtime error" line to standard output by now.
        err << "catcheck: a file failed while catbrowse's reader read it (error " << stopped.code
            << ")\n";
        return 2;
    } catch (const Disagreement& disagreement) {
        err << "catcheck: internal error: catcheck and catbrowse read " << disagreement.what
            << " differently; please report it\n";
        return 2;
    }
    PrintReport(context.report, out);
    if (!out.flush()) {
        err << "catcheck: cannot write the report\n";  // a full disk, a closed pipe
        return 2;
    }
    return FoundProblems(context.report) ? 1 : 0;
}

}  // namespace catcheck
