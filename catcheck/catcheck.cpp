// catcheck/catcheck.cpp: the command line, the visit to DIR, and the files that no leaf opens.
#include "catcheck/catcheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "authoring/command_line.h"
#include "authoring/file_open.h"
#include "catalogue/menu_list.h"
#include "catcheck/catalogue_check.h"
#include "catcheck/catalogue_read.h"
#include "catcheck/context.h"
#include "catcheck/topic_check.h"

namespace catcheck {

namespace {
constexpr std::string_view Usage = "usage: catcheck [--help] [--version] [DIR]\n";
constexpr std::string_view Help =
    "usage: catcheck [--help] [--version] [DIR]\n"
    "\n"
    "Checks the catalogue DIR/katalog.txt (DIR is the current directory when none is given)\n"
    "and every topic file its items open, reading them exactly as catbrowse does, and\n"
    "reports what catbrowse would show otherwise than the author most likely meant:\n"
    "line ends, text in another encoding, lists and sections no item reaches, texts\n"
    "and names cut short, items that open a missing file or section, lines the viewer\n"
    "cuts or never shows. One finding a line:\n"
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
constexpr authoring::Program CommandLine{ProgramName, CATCHECK_VERSION, Usage, Help, {}};

// The names in the current directory, sorted. False when it cannot be listed.
bool ListDirectory(std::vector<std::string>& names) {
    // The error code keeps the iterator from throwing. If a step fails midway, the names read so
    // far stay in the list and the result is false.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    // A directory gives its names in no set order; sorting makes the findings come out alike from
    // run to run.
    std::sort(names.begin(), names.end());
    return !error;
}

// The directory's topic files: its regular files whose names end in ".txt", but katalog.txt.
std::vector<std::string> TopicFilesOfDirectory(const Context& context) {
    std::vector<std::string> files;
    for (const std::string& name : context.directory) {
        // The comparison is by exact case, so "A.TXT" is not taken for a topic file.
        if (!name.ends_with(".txt") || name == catalogue::CatalogueFileName) continue;
        // OpenFailure also turns away directories, pipes and files without read permission,
        // whatever their names end in.
        if (OpenFailure(name) == 0) files.push_back(name);
    }
    return files;
}

// Topic files of DIR that no walk opens.
void CheckUnopenedFiles(Context& context) {
    // Files are compared by device and inode, not by name, so a file that an item opens through a
    // link or another spelling still counts as opened. This relies on the walk having filled
    // namedFiles before.
    std::set<std::pair<dev_t, ino_t>> opened;
    for (const std::string& file : context.namedFiles) {
        struct stat info;
        // A named file that does not exist has no identity to add, and is simply left out.
        if (stat(file.c_str(), &info) == 0) opened.insert({info.st_dev, info.st_ino});
    }
    for (const std::string& name : TopicFilesOfDirectory(context)) {
        struct stat info;
        if (stat(name.c_str(), &info) != 0 || opened.count({info.st_dev, info.st_ino}) > 0) {
            continue;
        }
        std::string message = "no item opens this file";
        // The 4 is the length of ".txt", which TopicFilesOfDirectory has made sure of.
        // "LONGNAME.txt" has a stem of 8; that is over the capacity of 6, so the message adds why
        // no item can name the file in full.
        const std::size_t stem = name.size() - 4;
        if (stem > static_cast<std::size_t>(catalogue::FileNameCapacity)) {
            message += "; its name has " + std::to_string(stem) + " characters before \".txt\", " +
                       "and an item's file name keeps only " +
                       std::to_string(catalogue::FileNameCapacity);
        }
        AddFinding(context.report, name, 1, Severity::Note, message);
    }
}

// A catalogue whose lines cannot be walked still names no file; every topic file of the
// directory has its line ends checked all the same, so that one round fixes them all.
void CheckBytesOfEveryFile(Context& context) {
    for (const std::string& name : TopicFilesOfDirectory(context)) {
        // A file that no longer opens is passed over, as there is nothing to scan.
        if (BeginScan(name) != 0) continue;
        CountUp(context.report.filesRead);
        // No line is scanned in between: the byte facts are all that is wanted. The result is
        // ignored because no later check of the file depends on it here.
        CheckBytes(EndScan(), name, FileRole::Topic, context.report);
    }
}

// Builds the path for messages only; the file itself is opened by its bare name after the change
// of directory. "menus//" gives "menus/katalog.txt", and "/" gives "/katalog.txt" without a
// doubled slash.
std::string CataloguePath(std::string directory) {
    if (directory == ".") return catalogue::CatalogueFileName;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (directory != "/") directory += '/';
    return directory + catalogue::CatalogueFileName;
}
}  // namespace

namespace {
// The directory to check from the command line; or, when the run ends here (help, version,
// a usage error), the exit code.
std::optional<int> ParseArguments(int argc, char** argv, std::ostream& out, std::ostream& err,
                                  std::string& directory) {
    authoring::Arguments arguments;
    // A code here means that the command line has settled the run, so directory is left unset and
    // the caller must return the code.
    if (const std::optional<int> code =
            authoring::ReadCommandLine(CommandLine, argc, argv, out, err, arguments)) {
        return code;
    }
    const std::vector<std::string>& operands = arguments.operands;
    if (operands.size() > 1) {
        return authoring::UsageError(
            CommandLine, err, "one directory at most, not " + std::to_string(operands.size()));
    }
    directory = operands.empty() ? "." : operands.front();
    return std::nullopt;
}

// Every check, in the current directory. False when the directory could not be listed.
bool CheckAll(Context& context) {
    // A failed listing does not stop the checks. It costs the steps that need the directory's
    // names, and the result tells the caller so.
    const bool listed = ListDirectory(context.directory);
    CountUp(context.report.filesRead);
    CatalogueLists lists;
    ReadCatalogue(context, lists);
    if (lists.usable) {
        // The walk must come first: it fills namedFiles, which the loop over the topic files and
        // the search for unopened files both read.
        CheckCatalogue(context, lists);
        for (const std::string& file : context.namedFiles) CheckTopicFile(context, file);
        if (listed) CheckUnopenedFiles(context);
    } else if (listed) {
        CheckBytesOfEveryFile(context);
    }
    return listed;
}
}  // namespace

int CheckDirectory(const std::string& directory, Report& report, std::ostream& err) {
    // Stays alive to the end of the function, since the catalogue and the topic files are all
    // opened by names relative to DIR.
    const authoring::DirectoryVisit visit(directory);
    if (visit.failure != 0) {
        err << "catcheck: cannot enter " << Printable(directory) << ": "
            << std::strerror(visit.failure) << '\n';
        return 2;
    }
    Context context;
    NameFile(context.report, CatalogueFile);
    // ReadCatalogue needs a catalogue that opens, so failure is settled here, before anything is
    // read.
    if (const int failure = OpenFailure(std::string(CatalogueFile)); failure != 0) {
        err << "catcheck: " << Printable(CataloguePath(directory)) << ' '
            << FailurePhrase(failure, ProgramName) << '\n';
        return 2;
    }
    const bool listed = CheckAll(context);
    // Handed over before listed is looked at, so the caller gets the findings even when the result
    // is 1.
    report = std::move(context.report);
    if (!listed) {
        err << "catcheck: cannot list the files of " << Printable(directory)
            << ", so topic files that no item opens were not looked for\n";
        return 1;
    }
    return 0;
}

int RunCatcheck(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::string directory;
    if (const std::optional<int> code = ParseArguments(argc, argv, out, err, directory)) {
        return *code;
    }
    Report report;
    const int checked = CheckDirectory(directory, report, err);
    // Nothing was checked, so no report is printed: an empty one would read like a good result.
    if (checked == 2) return 2;
    PrintReport(report, ProgramName, out);
    // The findings of a check without the directory's names are printed, but the status is still
    // 2, because part of the check did not run.
    if (checked != 0) return 2;
    // Output may still sit in a buffer. Flushing now brings a write error to light while the exit
    // status can still tell of it.
    if (!out.flush()) {
        err << "catcheck: cannot write the report\n";  // a full disk, a closed pipe
        return 2;
    }
    return FoundProblems(report) ? 1 : 0;
}

}  // namespace catcheck
