// platform/program_end.cpp: exit and error stop.
#include "platform/program_end.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/tty.h"

namespace platform {

namespace {
ProgramEndHook endHook = nullptr;

[[noreturn]] void EndWith(int code) {
    if (endHook != nullptr) endHook(code);
    std::exit(code);
}

void WriteAll(int fd, const char* bytes, int length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, static_cast<std::size_t>(length));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nowhere left to say it; the exit code still tells
        bytes += written;
        length -= static_cast<int>(written);
    }
}
}  // namespace

void SetProgramEndHook(ProgramEndHook hook) { endHook = hook; }

void ExitProgram(int code) {
    FlushTerminal();
    RestoreTerminal();
    EndWith(code);
}

int FormatErrorLine(int number, ErrorLocation where, char (&line)[40]) {
    const int length = std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n",
                                     number & 0xFF, static_cast<unsigned>(where.service),
                                     static_cast<unsigned>(where.detail) & 0xFFFF);
    return length;
}

void ErrorStop(int number, ErrorLocation where) {
    char line[40];
    const int length = FormatErrorLine(number, where, line);
    PrepareErrorLine();
    WriteAll(STDOUT_FILENO, line, length);
    RestoreTerminal();
    EndWith(number);
}

}  // namespace platform
