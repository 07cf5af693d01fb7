// catweb/catweb.cpp: the command line, the check, and the writing of the page's folder.
#include "catweb/catweb.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/command_line.h"
#include "authoring/file_open.h"
#include "authoring/text.h"
#include "catalogue/menu_list.h"
#include "catcheck/catcheck.h"
#include "catfind/sections.h"
#include "catfind/walk.h"
#include "catweb/page_data.h"

namespace catweb {

namespace {
constexpr std::string_view ProgramName = "catweb";
constexpr std::string_view Usage = "usage: catweb [-o DIR] [CATALOGUE_DIR]\n";
constexpr std::string_view Help =
    "usage: catweb [-o DIR] [CATALOGUE_DIR]\n"
    "\n"
    "Publishes the catalogue CATALOGUE_DIR/katalog.txt (the current directory when none is\n"
    "given) as a web page: DIR/index.html runs catbrowse itself in the reader's browser,\n"
    "with the catalogue's files and a search of their text beside the screen. The folder\n"
    "needs no server and nothing from the network: open index.html from disk, or serve\n"
    "the folder as it is.\n"
    "\n"
    "The catalogue is checked first as catcheck checks it; one with errors (an item that\n"
    "opens a missing file, line ends catbrowse cannot read) is refused with catcheck's\n"
    "findings, and nothing is written. Warnings are shown and the page is written.\n"
    "\n"
    "  -o, --output DIR  write the page into DIR (./web when not given); only the page's\n"
    "                    own files in it are replaced\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when the page was written, 1 when it was written and the check found\n"
    "warnings, 2 when nothing was written.\n";

enum OptionIndex { Output };
constexpr authoring::Option Options[] = {{'o', "output", "a directory"}};
constexpr authoring::Program CommandLine{ProgramName, CATWEB_VERSION, Usage, Help, Options};

// The page's data scripts, which catweb writes; every other file of the page is the built
// program's, copied as it is.
constexpr std::string_view CatalogueScript = "catalogue.js";
constexpr std::string_view SearchScript = "search-data.js";

// Files are read and written in blocks of this many bytes, a multiple of 3 so that each
// block's base64 joins the next one's.
constexpr std::size_t Block = std::size_t{3} << 20;

struct Settings {
    std::string output = "web";
    std::string catalogue = ".";
};

std::optional<int> ParseArguments(int argc, char** argv, std::ostream& out, std::ostream& err,
                                  Settings& settings) {
    authoring::Arguments arguments;
    if (const std::optional<int> code =
            authoring::ReadCommandLine(CommandLine, argc, argv, out, err, arguments)) {
        return code;
    }
    if (const std::optional<std::string>& output = arguments.values[Output]) {
        if (output->empty()) return authoring::UsageError(CommandLine, err, "-o needs a directory");
        settings.output = *output;
    }
    if (arguments.operands.size() > 1) {
        return authoring::UsageError(
            CommandLine, err,
            "one catalogue directory at most, not " + std::to_string(arguments.operands.size()));
    }
    if (!arguments.operands.empty()) settings.catalogue = arguments.operands.front();
    return std::nullopt;
}

// Where the built program's page is: CATWEB_PAGE, or share/catbrowse/web beside the folder
// catweb itself is installed in (/usr/bin/catweb reads /usr/share/catbrowse/web).
std::string PageDirectory() {
    if (const char* set = std::getenv("CATWEB_PAGE"); set != nullptr && *set != '\0') return set;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "/usr/share/catbrowse/web";
    return (self.parent_path().parent_path() / "share" / "catbrowse" / "web").string();
}

// The output folder, open, so that its files are written by name however the current
// directory changes while the catalogue is read; and the files written into it under
// temporary names, renamed into place together once the check has let the catalogue pass,
// or removed.
struct OutputFolder {
    int fd = -1;
    bool made = false;  // catweb made it: removed again if nothing goes into it
    std::string path;
    std::vector<std::string> pending;  // the names whose temporaries are written
    bool placed = false;

    static std::string Temporary(const std::string& name) { return ".catweb-" + name + ".tmp"; }
    // The system error of a rename that failed, or 0.
    int Place() {
        for (const std::string& name : pending) {
            if (renameat(fd, Temporary(name).c_str(), fd, name.c_str()) != 0) return errno;
        }
        placed = true;
        return 0;
    }
    ~OutputFolder() {
        if (fd < 0) return;
        if (!placed) {
            for (const std::string& name : pending) unlinkat(fd, Temporary(name).c_str(), 0);
        }
        close(fd);
        if (!placed && made) rmdir(path.c_str());
    }
};

// A file of the page, written under a temporary name, so that a page being served is never
// seen half written, nor a page of a catalogue the check refuses.
class PageFile {
public:
    PageFile(OutputFolder& folder, std::string_view name)
        : folder_(folder), name_(name), temporary_(OutputFolder::Temporary(name_)) {
        fd_ =
            openat(folder_.fd, temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) failure_ = errno;
    }
    ~PageFile() {
        if (fd_ >= 0) close(fd_);
        if (!done_) unlinkat(folder_.fd, temporary_.c_str(), 0);
    }
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    void Write(std::string_view bytes) {
        buffer_ += bytes;
        if (buffer_.size() >= Block) Flush();
    }
    std::string& Buffer() { return buffer_; }
    void Flush() {
        for (std::size_t at = 0; failure_ == 0 && at < buffer_.size();) {
            const ssize_t wrote = write(fd_, buffer_.data() + at, buffer_.size() - at);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) failure_ = errno;
            at += static_cast<std::size_t>(wrote > 0 ? wrote : 0);
        }
        buffer_.clear();
    }
    // Writes the rest and syncs the file, to be put in place with the others; the system
    // error when it could not be written, or 0.
    int Finish() {
        Flush();
        if (failure_ == 0 && fsync(fd_) != 0) failure_ = errno;
        if (failure_ == 0 && close(fd_) != 0) failure_ = errno;
        fd_ = -1;
        done_ = failure_ == 0;
        if (done_) folder_.pending.push_back(name_);
        return failure_;
    }

private:
    OutputFolder& folder_;
    std::string name_, temporary_;
    int fd_ = -1;
    int failure_ = 0;
    bool done_ = false;
    std::string buffer_;
};

// Reads a whole regular file a block at a time: each block to take, in order. The system
// error when it failed, or OpenRegularFile's failure; 0 when the whole file was read.
template <typename Take>
int ReadBlocks(const std::string& name, Take take) {
    int failure = 0;
    std::uint64_t size = 0;
    const int fd = authoring::OpenRegularFile(name, failure, size);
    if (fd < 0) return failure;
    // One block for every file: a fresh one would be allocated and cleared for each of them.
    static std::string block(Block, '\0');
    for (;;) {
        std::size_t filled = 0;
        while (filled < Block) {
            const ssize_t got = read(fd, block.data() + filled, Block - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failure = errno;
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
        if (filled > 0) take(std::string_view(block.data(), filled));
        if (failure != 0 || filled < Block) break;
    }
    close(fd);
    return failure;
}

// What went into the page, for the closing line.
struct Written {
    int files = 0;
    int sections = 0;
    int leaves = 0;
    std::uint64_t bytes = 0;
};

// catalogue.js: katalog.txt and every topic file some leaf opens, in base64. The name of a
// file that could not be read, with the failure, or nothing.
std::optional<std::pair<std::string, int>> WriteCatalogueScript(OutputFolder& folder,
                                                                const catfind::Catalogue& catalogue,
                                                                Written& written,
                                                                int& writeFailure) {
    PageFile script(folder, CatalogueScript);
    script.Write("globalThis.catbrowseCatalogue = {files: {");
    std::vector<std::string> names{std::string(catalogue::CatalogueFileName)};
    names.insert(names.end(), catalogue.files.begin(), catalogue.files.end());
    bool first = true;
    for (const std::string& name : names) {
        // A file that no longer opens was a leaf's the check let pass (one it may open): the
        // program stops on it in the page as on a disk.
        if (authoring::OpenFailure(name) != 0) continue;
        if (!first) script.Write(",\n");
        first = false;
        AppendJsString(script.Buffer(), name);
        script.Write(": \"");
        const int failure = ReadBlocks(name, [&script, &written](std::string_view block) {
            AppendBase64(script.Buffer(), block);
            written.bytes += block.size();
            if (script.Buffer().size() >= Block) script.Flush();
        });
        if (failure != 0) return std::pair{name, failure};
        script.Write("\"");
        ++written.files;
    }
    script.Write("}};\n");
    writeFailure = script.Finish();
    return std::nullopt;
}

// Takes a line of a section into the std::string that context points to.
void TakeLine(void* context, int number, std::string_view shown) {
    std::string& text = *static_cast<std::string*>(context);
    if (number > 1) text += '\n';
    catfind::AppendDecoded(text, shown);
}

// search-data.js: each section some leaf opens, once, as the viewer shows its lines, and the
// leaves.
int WriteSearchScript(OutputFolder& folder, const catfind::Catalogue& catalogue, Written& written) {
    PageFile script(folder, SearchScript);
    script.Write("globalThis.catbrowseSearch = {sections: [");
    std::map<std::pair<int, int>, int> sectionIndex;
    std::string leaves;
    std::string text;
    for (const catfind::Leaf& leaf : catalogue.leaves) {
        const auto [place, fresh] =
            sectionIndex.try_emplace({leaf.file, leaf.section}, written.sections);
        if (fresh) {
            text.clear();
            catfind::ReadSection(catalogue.files[static_cast<std::size_t>(leaf.file)], leaf.section,
                                 false, TakeLine, &text);
            if (written.sections > 0) script.Write(",\n");
            AppendJsString(script.Buffer(), text);
            ++written.sections;
        }
        leaves += leaves.empty() ? "[" : ",\n[";
        AppendJsString(leaves, catfind::LeafPath(catalogue, leaf));
        leaves += ", ";
        AppendJsString(leaves, catfind::LeafKeys(leaf));
        leaves += ", " + std::to_string(place->second) + "]";
        ++written.leaves;
    }
    catfind::CloseTopicFile();
    script.Write("],\nviewerRows: " + std::to_string(catfind::ViewerRows) + ",\nleaves: [");
    script.Write(leaves);
    script.Write("]};\n");
    return script.Finish();
}

// The built program's page, every regular file of it but the data scripts, copied. The
// name of what could not be copied, with the failure, or nothing.
std::optional<std::pair<std::string, int>> CopyPage(const std::string& page, OutputFolder& folder) {
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(page, error)) {
        const std::string name = entry.path().filename().string();
        if (name == CatalogueScript || name == SearchScript || name.starts_with(".")) continue;
        if (entry.is_regular_file(error)) names.push_back(name);
    }
    if (error) return std::pair{page, error.value()};
    for (const std::string& name : names) {
        PageFile copy(folder, name);
        std::string from = page;
        from += '/';
        from += name;
        const int failure =
            ReadBlocks(from, [&copy](std::string_view block) { copy.Write(block); });
        if (failure != 0) return std::pair{from, failure};
        if (const int wrote = copy.Finish(); wrote != 0) return std::pair{name, wrote};
    }
    return std::nullopt;
}

std::string Size(std::uint64_t bytes) {
    if (bytes < std::uint64_t{10} << 10) return std::to_string(bytes) + " bytes";
    if (bytes < std::uint64_t{10} << 20) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes >> 20) + " MB";
}
// The check runs beside the writing, in a process of its own: catcheck's reader and catfind's
// stand on the browser's loaders, whose state is one per process, and the two take about as
// long. What it finds comes back through an anonymous file, which never fills up as a pipe
// would while the writing goes on.
struct Check {
    int code = 2;  // CheckDirectory's
    int errors = 0;
    int warnings = 0;
    std::string said;  // what catweb prints of it: the failure, or the findings
};

Check RunCheck(const std::string& directory) {
    Check check;
    authoring::Report report;
    std::ostringstream said;
    check.code = catcheck::CheckDirectory(directory, report, said);
    check.errors = authoring::Count(report, authoring::Severity::Error);
    check.warnings = authoring::Count(report, authoring::Severity::Warning);
    if (check.errors > 0 || check.warnings > 0) authoring::PrintFindings(report, "catcheck", said);
    check.said = said.str();
    return check;
}

class CheckBeside {
public:
    explicit CheckBeside(const std::string& directory) : directory_(directory) {
        fd_ = memfd_create("catweb-check", MFD_CLOEXEC);
        if (fd_ >= 0) pid_ = fork();
        if (pid_ != 0) return;
        // The child: the check, its outcome written as "CODE ERRORS WARNINGS\n" and the text.
        const Check check = RunCheck(directory);
        std::string record = std::to_string(check.code) + ' ' + std::to_string(check.errors) + ' ' +
                             std::to_string(check.warnings) + '\n' + check.said;
        for (std::size_t at = 0; at < record.size();) {
            const ssize_t wrote = write(fd_, record.data() + at, record.size() - at);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) _exit(1);
            at += static_cast<std::size_t>(wrote);
        }
        _exit(0);
    }
    ~CheckBeside() {
        if (pid_ > 0) Wait();
        if (fd_ >= 0) close(fd_);
    }
    CheckBeside(const CheckBeside&) = delete;
    CheckBeside& operator=(const CheckBeside&) = delete;

    // Its outcome, once it has ended; where no process could be made, the check run here.
    Check Outcome() {
        if (pid_ < 0) return RunCheck(directory_);
        const bool ended = Wait();
        Check check;
        std::string record;
        char block[4096];
        lseek(fd_, 0, SEEK_SET);
        for (ssize_t got = 0; (got = read(fd_, block, sizeof block)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            record.append(block, static_cast<std::size_t>(got));
        }
        std::istringstream head(record);
        if (!ended || !(head >> check.code >> check.errors >> check.warnings)) {
            check.code = 2;
            check.said = "catweb: the check of the catalogue did not finish\n";
            return check;
        }
        check.said = record.substr(record.find('\n') + 1);
        return check;
    }

private:
    // Whether the child ended of itself, having written its outcome.
    bool Wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string directory_;
    int fd_ = -1;
    pid_t pid_ = -1;
};

// The page written into the output folder, each file under its temporary name; a message
// when something failed, or nothing.
std::optional<std::string> WritePage(const Settings& settings, const std::string& page,
                                     OutputFolder& folder, Written& written) {
    using authoring::Printable;
    if (const auto failed = CopyPage(page, folder)) {
        return "cannot copy " + Printable(failed->first) + ": " + std::strerror(failed->second);
    }
    const authoring::DirectoryVisit visit(settings.catalogue);
    if (visit.failure != 0) {
        return "cannot enter " + Printable(settings.catalogue) + ": " +
               std::strerror(visit.failure);
    }
    catfind::Catalogue catalogue;
    catfind::WalkCatalogue(catalogue);
    catfind::ForgetTopicFiles();
    int writeFailure = 0;
    if (const auto failed = WriteCatalogueScript(folder, catalogue, written, writeFailure)) {
        return "cannot read " + Printable(failed->first) + ": " + std::strerror(failed->second);
    }
    if (writeFailure == 0) writeFailure = WriteSearchScript(folder, catalogue, written);
    if (writeFailure != 0) {
        return "cannot write into " + Printable(settings.output) + ": " +
               std::strerror(writeFailure);
    }
    return std::nullopt;
}

}  // namespace

int RunCatweb(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Settings settings;
    if (const std::optional<int> code = ParseArguments(argc, argv, out, err, settings)) {
        return *code;
    }
    using authoring::Printable;
    const std::string page = PageDirectory();
    if (authoring::OpenFailure(page + "/index.html") != 0) {
        err << ProgramName << ": the built page is not in " << Printable(page)
            << " (it has no index.html): install catbrowse's web page, or set CATWEB_PAGE to "
               "the folder `make web` writes\n";
        return 2;
    }

    CheckBeside checking(settings.catalogue);
    OutputFolder folder;
    folder.path = settings.output;
    std::error_code error;
    folder.made = !std::filesystem::exists(settings.output, error);
    std::filesystem::create_directories(settings.output, error);
    folder.fd = open(settings.output.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::optional<std::string> failure;
    Written written;
    if (folder.fd < 0) {
        failure = "cannot write into " + Printable(settings.output) + ": " +
                  std::strerror(error ? error.value() : errno);
    } else {
        failure = WritePage(settings, page, folder, written);
    }

    const Check check = checking.Outcome();
    err << check.said;
    if (check.code == 2) return 2;
    if (check.errors > 0) {
        err << ProgramName << ": " << authoring::Counted(check.errors, "error")
            << " in the catalogue, as catcheck reports them: nothing written\n";
        return 2;
    }
    if (!failure) {
        if (const int placed = folder.Place(); placed != 0) {
            failure =
                "cannot write into " + Printable(settings.output) + ": " + std::strerror(placed);
        }
    }
    if (failure) {
        err << ProgramName << ": " << *failure << ": the page is not complete\n";
        return 2;
    }
    out << ProgramName << ": wrote " << Printable(settings.output)
        << "/index.html: " << authoring::Counted(written.leaves, "item") << ", "
        << authoring::Counted(written.sections, "section") << " in "
        << authoring::Counted(written.files, "file") << " of " << Size(written.bytes) << '\n';
    return check.warnings > 0 || check.code != 0 ? 1 : 0;
}

}  // namespace catweb
