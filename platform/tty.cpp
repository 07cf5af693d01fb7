// platform/tty.cpp: the controlling terminal. For now there is none: the first key read finds
// no terminal and ends through the error stop with 152, device not ready.
#include "platform/tty.h"

#include <cerrno>

#include "platform/program_end.h"

namespace platform {

int ReadTerminalKeys(std::uint8_t*, int) { ErrorStop(152, {Service::Terminal, ENXIO}); }

void PrepareErrorLine() {}

void RestoreTerminal() {}

}  // namespace platform
