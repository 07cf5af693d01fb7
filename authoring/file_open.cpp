// authoring/file_open.cpp: one open for both tools, checked as it returns.
#include "authoring/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace authoring {

namespace {
// The error for a name that open() did not find. As catbrowse's reader says it: ENOTDIR when
// the directory part is missing too, so that the phrase matches the error catbrowse stops
// with.
int MissingFileError(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0) return ENOENT;
    struct stat info;
    return stat(name.substr(0, slash).c_str(), &info) == 0 ? ENOENT : ENOTDIR;
}
}  // namespace

int OpenRegularFile(const std::string& name, int& failure, std::uint64_t& size) {
    failure = 0;
    if (name.find('\0') != std::string::npos) {
        failure = ENOENT;  // no file has such a name
        return -1;
    }
    // O_NONBLOCK: a FIFO without a writer opens at once instead of holding the open.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        failure = errno == ENOENT ? MissingFileError(name) : errno;
        return -1;
    }
    struct stat info;
    // A failing call leaves its reason in errno; the two kinds of file not read have their own.
    const bool failed =
        fstat(fd, &info) != 0 ||
        (S_ISREG(info.st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0);
    if (failed) {
        failure = errno;
    } else if (S_ISDIR(info.st_mode)) {
        failure = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        failure = NotRegularFile;
    }
    if (failure != 0) {
        close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

int OpenFailure(const std::string& name) {
    int failure = 0;
    std::uint64_t size = 0;
    const int fd = OpenRegularFile(name, failure, size);
    if (fd >= 0) close(fd);
    return failure;
}

std::string FailurePhrase(int failure, std::string_view program) {
    switch (failure) {
        case NotRegularFile:
            return "is no regular file but a pipe, a device or a socket, which " +
                   std::string(program) + " does not read";
        case ENOENT:
            return "does not exist";
        case ENOTDIR:
            return "is in a directory that does not exist";
        case EISDIR:
            return "is a directory";
        case EACCES:
        case EPERM:
            return "cannot be read (permission denied)";
        default:
            return std::string("cannot be read (") + std::strerror(failure) + ")";
    }
}

DirectoryVisit::DirectoryVisit(const std::string& directory) {
    home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (chdir(directory.c_str()) != 0) failure = errno;
}

DirectoryVisit::~DirectoryVisit() {
    if (home < 0) return;
    if (failure == 0) {
        // Back into a directory held open all along: nothing is left to do if even that fails.
        [[maybe_unused]] const int back = fchdir(home);
    }
    close(home);
}

}  // namespace authoring
