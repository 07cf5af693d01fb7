// platform/web/error_numbers.h: the error stop's line reads the same in a page as in a
// terminal. Its code location carries the system's error number, and emscripten's numbers are
// not Linux's (ENOENT is 44 there, 2 on Linux): the page layer shows Linux's. Pure.
#pragma once

namespace platform {

// The Linux number of a system error number of the build's C library; a number of none of
// the errors a file operation here gives stays as it is.
int LinuxErrorNumber(int systemError);

}  // namespace platform
