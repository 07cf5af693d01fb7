// platform/web/error_numbers.cpp: a table of the errors text_file.cpp tells apart.
#include "platform/web/error_numbers.h"

#include <cerrno>

namespace platform {

namespace {

struct ErrorNumber {
    int own;
    int onLinux;
};

constexpr ErrorNumber ErrorNumbers[] = {
    {EPERM, 1},   {ENOENT, 2},        {EIO, 5},      {ENXIO, 6},   {EBADF, 9},
    {EACCES, 13}, {ENODEV, 19},       {ENOTDIR, 20}, {EISDIR, 21}, {ENFILE, 23},
    {EMFILE, 24}, {ENAMETOOLONG, 36}, {ELOOP, 40},
};

}  // namespace

int LinuxErrorNumber(int systemError) {
    for (const ErrorNumber& number : ErrorNumbers) {
        // cppcheck-suppress useStlAlgorithm ; a plain loop reads best over a table this small
        if (number.own == systemError) return number.onLinux;
    }
    return systemError;
}

}  // namespace platform
