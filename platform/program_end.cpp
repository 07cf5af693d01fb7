// platform/program_end.cpp: exit and error stop.
#include "platform/program_end.h"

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
}  // namespace

void SetProgramEndHook(ProgramEndHook hook) { endHook = hook; }

void ExitProgram(int code) {
    FinishTerminal();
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
    if (endHook == nullptr) HoldSignals();  // the line goes out whole, and the restore with it
    PrepareErrorLine();
    WriteErrorLine(line, length);
    RestoreTerminal();
    EndWith(number);
}

}  // namespace platform
