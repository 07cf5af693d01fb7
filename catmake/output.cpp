// catmake/output.cpp: the files' bytes, and writing them whole or not at all.
#include "catmake/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "authoring/text.h"
#include "catalogue/menu_list.h"
#include "catalogue/topic.h"

namespace catmake {

namespace {
constexpr std::string_view LineEnd = "\r\n";

void AddLine(std::string& bytes, std::string_view line) {
    bytes += line;
    bytes += LineEnd;
}

std::string TopicName(char generation, int top, int second) {
    std::string name = generation + std::string(catalogue::TwoDigits(top).View());
    if (second != 0) name += catalogue::TwoDigits(second).View();
    return name;
}

std::string Key(int p1, int p2) { return std::string(catalogue::SectionKey(p1, p2, 0).View()); }

// A list of leaves, "Text#name" each, and their sections as the topic file name.txt.
void AddLeaves(std::string& catalogue, std::vector<OutputFile>& files, const Entry& menu,
               char generation, int p1, int p2) {
    const std::string name = TopicName(generation, p1, p2);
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

constexpr std::string_view TopicEnding = ".txt";
// Every file of catmake's own that is no part of a catalogue begins so: hidden, and told apart
// from an author's file at a glance.
constexpr std::string_view OwnPrefix = ".catmake-";
constexpr std::string_view TemporaryEnding = ".tmp";  // not ".txt": catcheck reads no half file
// The names a run is about to bring in and take out, kept until the old ones are gone: what a
// killed run leaves under a topic file's name is found by it.
constexpr std::string_view JournalName = ".catmake-journal";
// The files the catalogue in place was written as, each with its size and a digest of its
// bytes: a file catmake wrote and nobody changed since is catmake's to replace or remove, even
// where no katalog.txt names it any more. Every other file in DIR is the author's.
constexpr std::string_view RecordName = ".catmake-record";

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

// The directory being written, open and locked for the whole run; closing it lets the next
// run in, however this one ends.
struct Directory {
    std::string path;
    std::string folder;  // what goes before a name in it: the path and a "/", or "" for "."
    int fd = -1;
    ~Directory() {
        if (fd >= 0) close(fd);
    }
    std::string Path(std::string_view name) const { return folder + std::string(name); }
};

std::string Cause(std::string_view what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Opens the directory and takes its lock, waiting for a run that holds it: two runs one after
// the other each leave a whole catalogue, and the one that writes last stays. Failing instead
// would lose the newer catalogue whenever a build starts while an older one is writing.
bool LockDirectory(const std::string& directory, Directory& into, std::ostream& notes,
                   std::string& failure) {
    into.path = directory;
    into.folder = directory == "." ? "" : directory.ends_with('/') ? directory : directory + "/";
    into.fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (into.fd < 0) {
        failure = Cause("cannot open the directory", directory);
        return false;
    }
    if (flock(into.fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) {
        notes << "catmake: waiting for another catmake to finish writing into "
              << authoring::Printable(directory) << '\n'
              << std::flush;
        int locked;
        while ((locked = flock(into.fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked == 0) return true;
    }
    failure = Cause("cannot lock the directory", directory);
    return false;
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The topic files a catalogue names, as catbrowse opens them: a line ends at CR (an LF right
// after it belongs to the line end), 1Ah ends the data, a line's first 255 characters count,
// and an item's file name is what follows its first "#", cut to six. A missing catalogue, or
// one that is no regular file (which CheckPlan refuses), names none.
bool ReadNamedFiles(const std::string& path, std::set<std::string>& names, std::string& failure) {
    struct stat info;
    const bool found = lstat(path.c_str(), &info) == 0;
    if ((!found && errno == ENOENT) || (found && !S_ISREG(info.st_mode))) {
        return true;  // never opened: a pipe would hold the run up
    }
    const int fd = found ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        failure = Cause("cannot read", path);
        return false;
    }
    std::array<char, std::size_t{64} * 1024> block;
    int kept = 0;
    bool hash = false, afterCr = false;
    std::string name;
    const auto endLine = [&] {
        if (hash) names.insert(name + std::string(TopicEnding));
        kept = 0;
        hash = false;
        name.clear();
    };
    for (;;) {
        const ssize_t count = read(fd, block.data(), block.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            failure = Cause("cannot read", path);
            close(fd);
            return false;
        }
        if (count == 0) break;
        const auto end = block.begin() + count;
        const auto stop = std::find(block.begin(), end, '\x1a');
        for (auto at = block.begin(); at != stop; ++at) {
            const char c = *at;
            const bool lineFeedOfEnd = afterCr && c == '\n';
            afterCr = c == '\r';
            if (afterCr) {
                endLine();
            } else if (!lineFeedOfEnd && kept < platform::TextCapacity) {
                ++kept;
                if (hash && name.size() < catalogue::FileNameCapacity) {
                    name += c;
                } else if (c == '#') {
                    hash = true;
                }
            }
        }
        if (stop != end) break;
    }
    endLine();
    close(fd);
    return true;
}

// The topic file names of the journal a killed run left, each on a line of its own; a line
// cut short by the kill, or a name catmake never gives, is passed over.
std::vector<std::string> ReadJournal(const std::string& path) {
    std::vector<std::string> names;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return names;
    std::string text;
    std::array<char, 4096> block;
    for (ssize_t count;
         (count = read(fd, block.data(), block.size())) != 0 && text.size() < 65536;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        text.append(block.data(), static_cast<std::size_t>(count));
    }
    close(fd);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string name = text.substr(start, end - start);
        if (name.ends_with(TopicEnding) &&
            IsGeneratedName(std::string_view(name).substr(0, name.size() - TopicEnding.size()))) {
            names.push_back(name);
        }
    }
    return names;
}

// catmake's temporaries, and those of its versions before the journal, which were named
// ".NAME.catmake-PID".
bool IsTemporaryName(std::string_view name) {
    if (name == RecordName) return false;
    if (name.starts_with(OwnPrefix)) return true;
    const std::size_t mark = name.rfind(OwnPrefix);
    return name.starts_with('.') && mark != std::string_view::npos && mark > 1 &&
           mark + OwnPrefix.size() < name.size() &&
           name.find_first_not_of("0123456789", mark + OwnPrefix.size()) == std::string_view::npos;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names,
                   std::string& failure) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        failure = Cause("cannot list the directory", directory);
        return false;
    }
    errno = 0;
    while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    const int error = errno;
    closedir(listing);
    errno = error;
    if (error != 0) failure = Cause("cannot list the directory", directory);
    return error == 0;
}

// Writes a new file and syncs it; created says whether the file came to be, whole or not.
bool WriteWhole(const std::string& path, std::string_view bytes, bool& created,
                std::string& failure) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0) {
        failure = Cause("cannot write", path);
        return false;
    }
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        if (!written) errno = writeError;
        failure = Cause("cannot write", path);
        return false;
    }
    return true;
}

std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// "are left" after a list of names, "is left" after one.
std::string Left(const std::vector<std::string>& names) {
    return names.size() == 1 ? " is left" : " are left";
}

// A file's size and a digest of its bytes (FNV-1a), as the record keeps them.
struct Written {
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    bool operator==(const Written&) const = default;
};

Written DigestOf(std::string_view bytes) {
    const std::uint64_t digest =
        std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{14695981039346656037u},
                        [](std::uint64_t sum, char c) {
                            return (sum ^ static_cast<unsigned char>(c)) * 1099511628211u;
                        });
    return {bytes.size(), digest};
}

// The file's Written, when it is a regular file that can be read.
std::optional<Written> DigestOfFile(const std::string& path) {
    if (!IsRegularFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) return std::nullopt;
    return DigestOf(bytes);
}

// The record's lines, "NAME SIZE DIGEST" (the digest in hex); a line that is no such line, or
// a name catmake never gives, is passed over.
std::map<std::string, Written> ReadRecord(const std::string& path) {
    std::map<std::string, Written> record;
    std::ifstream in(path);
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    while (in >> name >> size >> std::hex >> digest >> std::dec) {
        const bool topic = name.size() > TopicEnding.size() && name.ends_with(TopicEnding) &&
                           IsGeneratedName(name.substr(0, name.size() - TopicEnding.size()));
        if (topic || name == catalogue::CatalogueFileName) record[name] = {size, digest};
    }
    return record;
}

// The record of the catalogue now in place: its files as this run wrote them, and the files of
// earlier runs still there unchanged (kept).
std::string RecordOf(const std::vector<std::pair<std::string, Written>>& written,
                     const std::vector<std::string>& kept,
                     const std::map<std::string, Written>& earlier) {
    std::ostringstream record;
    const auto add = [&](const std::string& name, const Written& file) {
        record << name << ' ' << file.size << ' ' << std::hex << file.digest << std::dec << '\n';
    };
    for (const auto& [name, file] : written) add(name, file);
    for (const std::string& name : kept) add(name, earlier.at(name));
    return record.str();
}

// What the directory holds before the write, and what the write will do there.
struct Plan {
    std::set<std::string> named;         // the topic files katalog.txt names
    std::vector<std::string> leftovers;  // topic files a killed run left
    std::vector<std::string> temporaries;
    std::vector<std::string> old;  // catmake's files of the catalogue in place, to go after it
    std::map<std::string, Written> record;  // the files earlier runs wrote, as they wrote them
    std::vector<std::string> recorded;      // of those, topic files there unchanged and not named
    char generation = FirstGeneration;
};

bool ReadPlan(const Directory& directory, Plan& plan, std::string& failure) {
    if (!ReadNamedFiles(directory.Path(catalogue::CatalogueFileName), plan.named, failure)) {
        return false;
    }
    std::vector<std::string> present;
    if (!ListDirectory(directory.path, present, failure)) return false;
    const std::set<std::string> there(present.begin(), present.end());
    for (const std::string& name : ReadJournal(directory.Path(JournalName))) {
        if (there.count(name) > 0 && plan.named.count(name) == 0) plan.leftovers.push_back(name);
    }
    for (const std::string& name : present) {
        if (IsTemporaryName(name) && IsRegularFile(directory.Path(name))) {
            plan.temporaries.push_back(name);
        }
    }
    plan.record = ReadRecord(directory.Path(RecordName));
    for (const auto& [name, written] : plan.record) {
        if (name == catalogue::CatalogueFileName || plan.named.count(name) > 0) continue;
        if (DigestOfFile(directory.Path(name)) == written) plan.recorded.push_back(name);
    }
    for (const std::string& name : plan.named) {
        const std::string_view stem = std::string_view(name).substr(0, name.size() - 4);
        if (!IsGeneratedName(stem)) continue;
        if (stem[0] == FirstGeneration) plan.generation = SecondGeneration;
        if (there.count(name) > 0) plan.old.push_back(name);
    }
    return true;
}

// A file in the way of the write, or one it must not take away: the reason, or "".
std::string CheckPlan(const Directory& directory, const Plan& plan,
                      const std::vector<OutputFile>& files,
                      const std::vector<std::string>& sources) {
    std::set<std::pair<dev_t, ino_t>> read;
    for (const std::string& source : sources) {
        struct stat info;
        if (stat(source.c_str(), &info) == 0) read.insert({info.st_dev, info.st_ino});
    }
    const auto isSource = [&](const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && read.count({info.st_dev, info.st_ino}) > 0;
    };
    const std::string catalogue = directory.Path(catalogue::CatalogueFileName);
    struct stat info;
    if (lstat(catalogue.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return catalogue + " is no regular file: catmake writes the catalogue there";
    }
    if (isSource(catalogue)) return catalogue + " is read as a source: catmake would replace it";
    for (std::size_t i = 1; i < files.size(); ++i) {
        const std::string path = directory.Path(files[i].name);
        const bool leftover = std::find(plan.leftovers.begin(), plan.leftovers.end(),
                                        files[i].name) != plan.leftovers.end() ||
                              std::find(plan.recorded.begin(), plan.recorded.end(),
                                        files[i].name) != plan.recorded.end();
        if (plan.named.count(files[i].name) > 0) {
            return path + " is named by the catalogue in place, which uses both letters " +
                   FirstGeneration + " and " + SecondGeneration +
                   ": catmake writes a new catalogue under names the old one does not use";
        }
        if (!leftover && lstat(path.c_str(), &info) == 0) {
            return path +
                   " is not catmake's (the catalogue in place names no such file, and no run " +
                   "of catmake wrote it as it is now), and " +
                   "catmake writes a topic file of the new catalogue there: move it away";
        }
    }
    // A rebuild under the second letter comes back to the first: those names must be free
    // by then.
    for (std::size_t i = 1; plan.generation != FirstGeneration && i < files.size(); ++i) {
        std::string first = files[i].name;
        first[0] = FirstGeneration;
        const auto among = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), first) != names.end();
        };
        const std::string path = directory.Path(first);
        if (!among(plan.old) && !among(plan.leftovers) && !among(plan.recorded) &&
            lstat(path.c_str(), &info) == 0) {
            return path +
                   " is not catmake's (the catalogue in place names no such file, and no run " +
                   "of catmake wrote it as it is now), and " +
                   "catmake writes a topic file of the new catalogue there: move it away";
        }
    }
    for (const std::vector<std::string>* list : {&plan.old, &plan.leftovers}) {
        for (const std::string& name : *list) {
            const std::string path = directory.Path(name);
            if (!IsRegularFile(path)) {
                return path + " is no regular file: catmake would remove it, as the catalogue in " +
                       "place names it";
            }
            if (isSource(path)) return path + " is read as a source: catmake would remove it";
        }
    }
    return "";
}

// Removes the named files of the directory; the names that could not be removed are added to
// failed, with the cause of the first.
void RemoveFiles(const Directory& directory, const std::vector<std::string>& names,
                 std::vector<std::string>& failed, std::string& cause) {
    for (const std::string& name : names) {
        const std::string path = directory.Path(name);
        if (unlink(path.c_str()) == 0 || errno == ENOENT) continue;
        if (failed.empty()) cause = Cause("cannot remove", path);
        failed.push_back(name);
    }
}

bool SyncDirectory(const Directory& directory, std::string& failure) {
    if (fsync(directory.fd) == 0) return true;
    failure = Cause("cannot sync the directory", directory.path);
    return false;
}

// What a run brings in: the journal first, then every file as a synced temporary, renamed
// into place with katalog.txt last. On a failure before that last rename, what it brought in
// is taken out again.
struct Switch {
    const Directory& directory;
    std::vector<std::string> made;  // names in the directory this run made, to go on failure
    bool Write(const std::string& name, std::string_view bytes, std::string& failure) {
        bool created = false;
        const bool written = WriteWhole(directory.Path(name), bytes, created, failure);
        if (created) made.push_back(name);
        return written;
    }
    bool Rename(const std::string& from, const std::string& to, std::string& failure) {
        if (rename(directory.Path(from).c_str(), directory.Path(to).c_str()) != 0) {
            failure =
                "cannot rename " + directory.Path(from) + " to " + to + ": " + std::strerror(errno);
            return false;
        }
        std::replace(made.begin(), made.end(), from, to);
        return true;
    }
    // The failure as it is left: "nothing written" only when every file made is gone again.
    // The journal goes last, so that a file this run cannot remove is still found by the next.
    WriteResult Undo(std::string& failure) {
        std::vector<std::string> failed;
        std::string cause;
        if (!made.empty()) {
            RemoveFiles(directory, {made.begin() + 1, made.end()}, failed, cause);
            if (failed.empty()) RemoveFiles(directory, {made.front()}, failed, cause);
        }
        if (failed.empty()) {
            failure = "nothing written: " + failure;
        } else {
            failure = "the catalogue in " + directory.path + " is as it was, but " +
                      NameList(failed) + " of this run" + Left(failed) +
                      " there for the next run to remove: " + failure + "; " + cause;
        }
        return WriteResult::NothingWritten;
    }
};

std::string TemporaryName(const std::string& name) {
    return std::string(OwnPrefix) + name + std::string(TemporaryEnding);
}

std::string FirstLetterName(std::string name) {
    name[0] = FirstGeneration;
    return name;
}

// katalog.txt's bytes with every file name under the first letter: catmake's item texts hold
// no "#", so the one on a line is the name's.
std::string WithFirstLetter(std::string catalogue) {
    for (std::size_t at = catalogue.find('#'); at != std::string::npos && at + 1 < catalogue.size();
         at = catalogue.find('#', at + 1)) {
        catalogue[at + 1] = FirstGeneration;
    }
    return catalogue;
}

enum class LetterMove { Moved, Stayed, StayedWithLeftovers };

// A rebuild written under the second letter goes back to the first once the old files are
// gone, so that a catalogue kept where it is built (the sample in git, say) keeps its names:
// the new files are linked under the first names, a second katalog.txt that names those is
// renamed into place, and the second names are left for the caller to remove. Where the file
// system has no hard links, or the second katalog.txt cannot be written, the links are taken
// back and the catalogue stays whole under the second letter.
LetterMove ReturnToFirstLetter(const Directory& directory, const std::vector<OutputFile>& files) {
    std::vector<std::string> linked;
    bool moved = true;
    for (std::size_t i = 1; moved && i < files.size(); ++i) {
        const std::string first = FirstLetterName(files[i].name);
        moved = link(directory.Path(files[i].name).c_str(), directory.Path(first).c_str()) == 0;
        if (moved) linked.push_back(first);
    }
    std::string failure;
    const std::string temporary = TemporaryName(files[0].name);
    bool created = false;
    moved =
        moved && SyncDirectory(directory, failure) &&
        WriteWhole(directory.Path(temporary), WithFirstLetter(files[0].bytes), created, failure) &&
        rename(directory.Path(temporary).c_str(), directory.Path(files[0].name).c_str()) == 0;
    if (moved) return LetterMove::Moved;
    if (created) linked.push_back(temporary);
    std::vector<std::string> failed;
    RemoveFiles(directory, linked, failed, failure);
    return failed.empty() ? LetterMove::Stayed : LetterMove::StayedWithLeftovers;
}
}  // namespace

std::vector<OutputFile> CatalogueFiles(const Outline& outline, char generation) {
    std::vector<OutputFile> files(1, OutputFile{catalogue::CatalogueFileName, {}});
    std::string catalogue;  // files grows below: the catalogue's bytes go in last
    for (const Entry& top : outline.top) AddLine(catalogue, top.text);
    for (std::size_t n = 1; n <= outline.top.size(); ++n) {
        const Entry& top = outline.top[n - 1];
        const int p1 = static_cast<int>(n);
        if (p1 != catalogue::ThirdLevelTopItem) {
            AddLeaves(catalogue, files, top, generation, p1, 0);
            continue;
        }
        AddLine(catalogue, Key(p1, 0));
        for (const Entry& menu : top.items) AddLine(catalogue, menu.text);
        for (std::size_t m = 1; m <= top.items.size(); ++m) {
            AddLeaves(catalogue, files, top.items[m - 1], generation, p1, static_cast<int>(m));
        }
    }
    AddLine(catalogue, "=");
    files.front().bytes = std::move(catalogue);
    return files;
}

bool IsGeneratedName(std::string_view stem) {
    if ((stem.size() != 3 && stem.size() != 5) ||
        (stem[0] != FirstGeneration && stem[0] != SecondGeneration) ||
        stem.find_first_not_of("0123456789", 1) != std::string_view::npos) {
        return false;
    }
    const auto number = [&](std::size_t at) {
        return (stem[at] - '0') * 10 + (stem[at + 1] - '0');
    };
    const int top = number(1);
    if (top == 0 || (stem.size() == 5) != (top == catalogue::ThirdLevelTopItem)) return false;
    return stem.size() == 3 || number(3) != 0;
}

WriteResult WriteCatalogue(const std::string& directory, const Outline& outline,
                           const std::vector<std::string>& sources, bool clean, std::ostream& notes,
                           std::string& failure) {
    Directory folder;
    if (!MakeDirectory(directory, failure) || !LockDirectory(directory, folder, notes, failure)) {
        failure = "nothing written: " + failure;
        return WriteResult::NothingWritten;
    }
    const HeldSignals held;
    Plan plan;
    if (!ReadPlan(folder, plan, failure)) {
        failure = "nothing written: " + failure;
        return WriteResult::NothingWritten;
    }
    const std::vector<OutputFile> files = CatalogueFiles(outline, plan.generation);
    failure = CheckPlan(folder, plan, files, sources);
    if (!failure.empty()) {
        failure = "nothing written: " + failure;
        return WriteResult::NothingWritten;
    }
    // What a killed run left goes first: its files under topic names, then its temporaries,
    // the journal that lists those names last of all.
    // Files an earlier run wrote, unchanged since, where this run writes: replaced as leftovers
    // are; with clean, every one of them goes once the new catalogue is in place.
    std::vector<std::string> inTheWay;
    std::vector<std::string> keptFromEarlier;
    for (const std::string& name : plan.recorded) {
        const bool written = std::any_of(files.begin(), files.end(), [&](const OutputFile& file) {
            return file.name == name || FirstLetterName(file.name) == name;
        });
        (written ? inTheWay : keptFromEarlier).push_back(name);
    }
    std::vector<std::string> failed;
    RemoveFiles(folder, plan.leftovers, failed, failure);
    if (failed.empty()) RemoveFiles(folder, inTheWay, failed, failure);
    std::vector<std::string> temporaries = plan.temporaries;
    std::stable_partition(temporaries.begin(), temporaries.end(),
                          [](const std::string& name) { return name != JournalName; });
    if (failed.empty()) RemoveFiles(folder, temporaries, failed, failure);
    if (!failed.empty()) {
        failure = "nothing written: " + failure + " (left by an interrupted run)";
        return WriteResult::NothingWritten;
    }

    Switch change{folder, {}};
    std::string journal;
    for (std::size_t i = 1; i < files.size(); ++i) journal += files[i].name + "\n";
    for (const std::string& name : plan.old) journal += name + "\n";
    for (std::size_t i = 1; plan.generation != FirstGeneration && i < files.size(); ++i) {
        journal += FirstLetterName(files[i].name) + "\n";
    }
    if (!change.Write(std::string(JournalName), journal, failure) ||
        !SyncDirectory(folder, failure)) {
        return change.Undo(failure);
    }
    for (const OutputFile& file : files) {
        if (!change.Write(TemporaryName(file.name), file.bytes, failure))
            return change.Undo(failure);
    }
    // The topic files first and the catalogue last, so that a catalogue never names a file
    // that is not there yet.
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (!change.Rename(TemporaryName(files[i].name), files[i].name, failure)) {
            return change.Undo(failure);
        }
    }
    if (!SyncDirectory(folder, failure) ||
        !change.Rename(TemporaryName(files[0].name), files[0].name, failure)) {
        return change.Undo(failure);
    }

    // The new catalogue is in place: what fails now leaves it so, and the journal stays for the
    // next run to finish the removal.
    std::string cause;
    if (!SyncDirectory(folder, cause)) {
        failure = "the new catalogue is in place, but may not outlast a crash: " + cause;
        return WriteResult::WrittenWithFault;
    }
    RemoveFiles(folder, plan.old, failed, cause);
    if (!failed.empty()) {
        failure = "the new catalogue is in place, but " + NameList(failed) + " of the old one" +
                  Left(failed) + " for the next run to remove: " + cause;
        return WriteResult::WrittenWithFault;
    }
    bool renamed = false;  // written under the second letter, and now under the first
    if (plan.generation != FirstGeneration) {
        const LetterMove move = ReturnToFirstLetter(folder, files);
        renamed = move == LetterMove::Moved;
        if (move == LetterMove::Moved) {
            std::vector<std::string> second;
            for (std::size_t i = 1; i < files.size(); ++i) second.push_back(files[i].name);
            if (!SyncDirectory(folder, cause)) {
                failure = "the new catalogue is in place, but may not outlast a crash: " + cause;
                return WriteResult::WrittenWithFault;
            }
            RemoveFiles(folder, second, failed, cause);
        } else if (move == LetterMove::StayedWithLeftovers) {
            failed.push_back("links under the first letter");
            cause = "cannot remove them";
        }
        if (!failed.empty()) {
            failure = "the new catalogue is in place, but " + NameList(failed) + Left(failed) +
                      " for the next run to remove: " + cause;
            return WriteResult::WrittenWithFault;
        }
    }
    if (unlink(folder.Path(JournalName).c_str()) != 0 || !SyncDirectory(folder, cause)) {
        if (cause.empty()) cause = Cause("cannot remove", folder.Path(JournalName));
        failure = "the new catalogue is in place, but " + cause;
        return WriteResult::WrittenWithFault;
    }
    if (clean) {
        RemoveFiles(folder, keptFromEarlier, failed, cause);
        if (!failed.empty()) {
            failure = "the new catalogue is in place, but " + NameList(failed) + " of an earlier " +
                      "run" + Left(failed) + ": " + cause;
        }
        std::erase_if(keptFromEarlier, [&](const std::string& name) {
            return std::find(failed.begin(), failed.end(), name) == failed.end();
        });
    }
    // The record last: a run killed before it leaves the last one, which names files that
    // are gone or changed, and those count for nothing.
    // The files as they were written, under the names they stand under now, the catalogue
    // with them; no file is read back.
    std::vector<std::pair<std::string, Written>> written;
    written.emplace_back(files[0].name,
                         DigestOf(renamed ? WithFirstLetter(files[0].bytes) : files[0].bytes));
    for (std::size_t i = 1; i < files.size(); ++i) {
        written.emplace_back(renamed ? FirstLetterName(files[i].name) : files[i].name,
                             DigestOf(files[i].bytes));
    }
    const std::string record = RecordOf(written, keptFromEarlier, plan.record);
    bool created = false;
    const std::string temporary = TemporaryName(std::string(RecordName));
    if (!WriteWhole(folder.Path(temporary), record, created, cause) ||
        rename(folder.Path(temporary).c_str(), folder.Path(RecordName).c_str()) != 0) {
        if (created) unlink(folder.Path(temporary).c_str());
        failure = "the new catalogue is in place, but " + cause;
        return WriteResult::WrittenWithFault;
    }
    return failed.empty() ? WriteResult::Written : WriteResult::WrittenWithFault;
}

}  // namespace catmake
