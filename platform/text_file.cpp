// platform/text_file.cpp: the line reader over POSIX files.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/console_image.h"
#include "platform/program_end.h"

namespace platform {

namespace {
// Marks a file operation for the terminal layer's break handler for as long as it runs: a break
// then ends the load it belongs to.
struct FileOperationScope {
    FileOperationScope() { BeginFileOperation(); }
    ~FileOperationScope() { EndFileOperation(); }
    FileOperationScope(const FileOperationScope&) = delete;
    FileOperationScope& operator=(const FileOperationScope&) = delete;
};

struct ErrorMapping {
    int systemError;
    int dosError;
};

// What DOS would have said. Anything not listed is a general failure.
constexpr ErrorMapping ErrorMappings[] = {
    {ENOENT, 2},        // file not found
    {ENOTDIR, 3},       // path not found: a directory part is a file
    {ELOOP, 3},         // path not found: symbolic links that never end
    {ENAMETOOLONG, 3},  //
    {EMFILE, 4},        // too many open files
    {ENFILE, 4},        //
    {EACCES, 5},        // access denied
    {EPERM, 5},         //
    {EISDIR, 5},        // a directory is not a file: DOS denies access
    {EBADF, 6},         // invalid handle
    {ENXIO, 152},       // drive not ready
    {ENODEV, 152},      //
    {EIO, 154},         // data error
};
constexpr int GeneralFailure = 162;

[[noreturn]] void FailOpen(int systemError) {
    ErrorStop(DosErrorNumber(systemError), {Service::OpenFile, systemError});
}

// Reads the next block. False when the data has ended.
bool Refill(TextFile& file) {
    if (file.dataEnded || file.fd < 0) return false;
    ssize_t count;
    {
        FileOperationScope scope;
        do {
            count = file.reader != nullptr
                        ? file.reader(file.fd, file.block.data(), file.block.size())
                        : read(file.fd, file.block.data(), file.block.size());
        } while (count < 0 && errno == EINTR);
    }
    if (count < 0) {
        const int systemError = errno;
        ErrorStop(DosErrorNumber(systemError), {Service::ReadFile, systemError});
    }
    file.next = 0;
    file.end = static_cast<std::size_t>(count);
    if (count == 0) file.dataEnded = true;
    // 1Ah ends the data: what follows it in the file is never looked at.
    if (const void* eof = std::memchr(file.block.data(), 0x1A, file.end)) {
        file.end = static_cast<std::size_t>(static_cast<const char*>(eof) - file.block.data());
        file.dataEnded = true;
    }
    return file.end > 0;
}
}  // namespace

int MissingFileError(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr || slash == path) return ENOENT;
    char directory[TextCapacity + 1];
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(slash - path), TextCapacity);
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    struct stat info;
    return stat(directory, &info) == 0 ? ENOENT : ENOTDIR;
}

int OpenedFileError(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? EISDIR : 0;
}

int DosErrorNumber(int systemError) {
    for (const ErrorMapping& mapping : ErrorMappings) {
        // cppcheck-suppress useStlAlgorithm ; a plain loop reads best over a table this small
        if (mapping.systemError == systemError) return mapping.dosError;
    }
    return GeneralFailure;
}

void OpenText(TextFile& file, std::string_view name) {
    CloseText(file);
    char path[TextCapacity + 1];
    // A NUL would end the name early and open some other file; no file has such a name.
    if (name.size() > TextCapacity || std::memchr(name.data(), '\0', name.size()) != nullptr) {
        FailOpen(name.size() > TextCapacity ? ENAMETOOLONG : ENOENT);
    }
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';

    int fd;
    {
        FileOperationScope scope;
        do {
            fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) FailOpen(errno == ENOENT ? MissingFileError(path) : errno);
    if (const int systemError = OpenedFileError(fd); systemError != 0) {
        close(fd);
        FailOpen(systemError);
    }
    ReadTextFrom(file, fd, nullptr);
}

void ReadTextFrom(TextFile& file, int fd, BlockReader reader) {
    CloseText(file);
    file.fd = fd;
    file.reader = reader;
    file.next = file.end = 0;
    file.dataEnded = false;
}

Line ReadLine(TextFile& file) {
    Line line;
    ReadLineInto(file, line);
    return line;
}

void ReadLineInto(TextFile& file, Line& line) {
    line.length = 0;
    for (;;) {
        if (file.next == file.end && !Refill(file)) return;  // the data has ended
        const char* start = file.block.data() + file.next;
        const std::size_t available = file.end - file.next;
        const void* cr = std::memchr(start, '\r', available);
        const std::size_t taken =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start)
                          : available;
        if (line.length < TextCapacity) AppendText(line, {start, taken});
        file.next += taken;
        if (cr == nullptr) continue;  // the line goes on in the next block
        ++file.next;                  // the CR
        if (file.next == file.end && !Refill(file)) return;
        if (file.block[file.next] == '\n') ++file.next;
        return;
    }
}

namespace {
enum class Scan { Found, DataEnded, BlockDone, LineStart };

// Looks through the rest of the block for a line that begins with prefix. The reader stands at
// the start of a line; lines that do not begin with the prefix's first byte cannot match, so
// the scan jumps from one such byte to the next and checks only those that start a line.
Scan ScanBlock(TextFile& file, std::string_view prefix) {
    const char* block = file.block.data();
    for (std::size_t at = file.next;; ++at) {
        const void* hit = std::memchr(block + at, prefix[0], file.end - at);
        if (hit == nullptr) return Scan::BlockDone;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - block);
        // A line starts after a CR, or after the LF of a CR LF; the bytes before file.next
        // belong to lines already passed.
        const bool lineStart =
            at == file.next || block[at - 1] == '\r' ||
            (block[at - 1] == '\n' && at - 1 > file.next && block[at - 2] == '\r');
        if (!lineStart) continue;
        file.next = at;
        if (file.end - at < prefix.size()) {
            // The line's head runs on into the next block: read it the plain way.
            if (ReadLine(file).View().substr(0, prefix.size()) == prefix) return Scan::Found;
            return AtEnd(file) ? Scan::DataEnded : Scan::LineStart;
        }
        if (std::memcmp(block + at, prefix.data(), prefix.size()) == 0) {
            ReadLine(file);
            return Scan::Found;
        }
    }
}

// Past the last line end of the block, or past the end of the line that runs on beyond it.
// False when the data ends.
bool SkipBlock(TextFile& file) {
    const char* block = file.block.data();
    // From the end back: lines are short, so the last CR is near.
    const auto from = std::make_reverse_iterator(block + file.end);
    const auto to = std::make_reverse_iterator(block + file.next);
    const auto lastCr = std::find(from, to, '\r');
    if (lastCr == to) {
        ReadLine(file);
        return !AtEnd(file);
    }
    file.next = static_cast<std::size_t>(lastCr.base() - block);
    if (file.next == file.end && !Refill(file)) return false;
    if (file.block[file.next] == '\n') ++file.next;
    return true;
}
}  // namespace

bool SkipToLineStartingWith(TextFile& file, std::string_view prefix) {
    // The scan below knows lines by the byte before them; a prefix that holds a line end
    // itself takes the plain way (no line holds a CR, and an LF after CR ends a line).
    if (prefix.empty() || prefix[0] == '\n' || prefix.find('\r') != std::string_view::npos) {
        for (;;) {
            if (ReadLine(file).View().substr(0, prefix.size()) == prefix) return true;
            if (AtEnd(file)) return false;
        }
    }
    for (;;) {
        if (file.next == file.end && !Refill(file)) return false;
        switch (ScanBlock(file, prefix)) {
            case Scan::Found:
                return true;
            case Scan::DataEnded:
                return false;
            case Scan::LineStart:
                break;
            case Scan::BlockDone:
                if (!SkipBlock(file)) return false;
                break;
        }
    }
}

bool AtEnd(TextFile& file) { return file.next == file.end && !Refill(file); }

namespace {
const char* LastCr(const char* from, const char* to) {
    const auto found =
        std::find(std::make_reverse_iterator(to), std::make_reverse_iterator(from), '\r');
    return found.base() == from ? nullptr : found.base() - 1;
}
}  // namespace

std::string_view WholeLines(const TextFile& file) {
    const char* begin = file.block.data() + file.next;
    const char* last = LastCr(begin, file.block.data() + file.end);
    const char* before = last != nullptr ? LastCr(begin, last) : nullptr;
    if (before == nullptr) return {};
    // The LF after that CR is in the block: the last CR comes after it.
    const char* end = before + (before[1] == '\n' ? 2 : 1);
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::size_t LineStartAt(std::string_view lines, std::size_t at) {
    const std::size_t cr = lines.substr(0, at).rfind('\r');
    if (cr == std::string_view::npos) return 0;
    return cr + (cr + 1 < at && lines[cr + 1] == '\n' ? 2 : 1);
}

std::size_t NextLineStart(std::string_view lines, std::size_t at) {
    // Often asked at the CR itself, found already.
    const std::size_t cr = at < lines.size() && lines[at] == '\r' ? at : lines.find('\r', at);
    if (cr == std::string_view::npos) return lines.size();
    return cr + (cr + 1 < lines.size() && lines[cr + 1] == '\n' ? 2 : 1);
}

bool StartsLine(std::string_view lines, std::size_t at) {
    // A line begins after a CR, or after the LF of a CR LF; any other LF is a character of its
    // line. A byte of a line end is never asked about.
    return at == 0 || lines[at - 1] == '\r' ||
           (lines[at - 1] == '\n' && at >= 2 && lines[at - 2] == '\r');
}

void CloseText(TextFile& file) {
    if (file.fd < 0) return;
    close(file.fd);
    file.fd = -1;
    file.next = file.end = 0;
    file.dataEnded = false;
}

}  // namespace platform
