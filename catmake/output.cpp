// catmake/output.cpp: the files' bytes, and writing them whole or not at all.
#include "catmake/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <numeric>

#include "catalogue/menu_list.h"
#include "catalogue/topic.h"

namespace catmake {

namespace {
constexpr std::string_view LineEnd = "\r\n";

void AddLine(std::string& bytes, std::string_view line) {
    bytes += line;
    bytes += LineEnd;
}

std::string TopicName(int top, int second) {
    std::string name = "t" + std::string(catalogue::TwoDigits(top).View());
    if (second != 0) name += catalogue::TwoDigits(second).View();
    return name;
}

std::string Key(int p1, int p2) { return std::string(catalogue::SectionKey(p1, p2, 0).View()); }

// A list of leaves, "Text#name" each, and their sections as the topic file name.txt.
void AddLeaves(std::string& catalogue, std::vector<OutputFile>& files, const Entry& menu, int p1,
               int p2) {
    const std::string name = TopicName(p1, p2);
    OutputFile topic{name + ".txt", {}};
    const auto bytesOf = [](std::size_t sum, const std::string& line) {
        return sum + line.size() + LineEnd.size();
    };
    std::size_t size = 3;  // the closing "="
    for (const Entry& leaf : menu.items) {
        size = std::accumulate(leaf.lines.begin(), leaf.lines.end(), size + 5, bytesOf);
    }
    topic.bytes.reserve(size);
    AddLine(catalogue, Key(p1, p2));
    for (std::size_t n = 1; n <= menu.items.size(); ++n) {
        const Entry& leaf = menu.items[n - 1];
        AddLine(catalogue, leaf.text + "#" + name);
        AddLine(topic.bytes, catalogue::TopicKey(static_cast<int>(n)).View());
        for (const std::string& line : leaf.lines) AddLine(topic.bytes, line);
    }
    AddLine(topic.bytes, "=");
    files.push_back(std::move(topic));
}

// The temporary files written so far, removed again when the writing fails.
struct TemporaryFiles {
    std::vector<std::string> names;
    ~TemporaryFiles() {
        for (const std::string& name : names) unlink(name.c_str());
    }
    void Keep() { names.clear(); }  // renamed into place: none is temporary any more
};

// The signals that end a program, held back while the files are written and renamed; a full
// disk or a file size limit is a failed write (EFBIG), not a signal.
struct HeldSignals {
    sigset_t before;
    struct sigaction sizeBefore;
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &before);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &sizeBefore);
    }
    ~HeldSignals() {
        sigaction(SIGXFSZ, &sizeBefore, nullptr);
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

bool MakeDirectory(const std::string& directory, std::string& failure) {
    for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string part = directory.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            failure = "cannot make the directory " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat info;
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        failure = directory + " is no directory";
        return false;
    }
    return true;
}

bool WriteTemporary(const std::string& name, std::string_view bytes, std::string& failure) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        failure = "cannot write " + name + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        failure = "cannot write " + name + ": " + std::strerror(written ? errno : writeError);
        return false;
    }
    return true;
}
}  // namespace

std::vector<OutputFile> CatalogueFiles(const Outline& outline) {
    std::vector<OutputFile> files(1, OutputFile{catalogue::CatalogueFileName, {}});
    std::string catalogue;  // files grows below: the catalogue's bytes go in last
    for (const Entry& top : outline.top) AddLine(catalogue, top.text);
    for (std::size_t n = 1; n <= outline.top.size(); ++n) {
        const Entry& top = outline.top[n - 1];
        const int p1 = static_cast<int>(n);
        if (p1 != catalogue::ThirdLevelTopItem) {
            AddLeaves(catalogue, files, top, p1, 0);
            continue;
        }
        AddLine(catalogue, Key(p1, 0));
        for (const Entry& menu : top.items) AddLine(catalogue, menu.text);
        for (std::size_t m = 1; m <= top.items.size(); ++m) {
            AddLeaves(catalogue, files, top.items[m - 1], p1, static_cast<int>(m));
        }
    }
    AddLine(catalogue, "=");
    files.front().bytes = std::move(catalogue);
    return files;
}

bool WriteFiles(const std::string& directory, const std::vector<OutputFile>& files,
                std::string& failure) {
    if (!MakeDirectory(directory, failure)) return false;
    const std::string folder = directory.ends_with('/') ? directory : directory + "/";
    const std::string mark = ".catmake-" + std::to_string(getpid());
    const HeldSignals held;
    TemporaryFiles temporary;
    for (const OutputFile& file : files) {
        std::string name = folder;
        name += "." + file.name + mark;
        temporary.names.push_back(std::move(name));
        if (!WriteTemporary(temporary.names.back(), file.bytes, failure)) return false;
    }
    // The topic files first and the catalogue last, so that a catalogue never names a file
    // that is not there yet.
    for (std::size_t i = files.size(); i-- > 0;) {
        if (rename(temporary.names[i].c_str(), (folder + files[i].name).c_str()) != 0) {
            failure = "cannot rename into " + folder + files[i].name + ": " + std::strerror(errno);
            return false;
        }
    }
    temporary.Keep();
    return true;
}

}  // namespace catmake
