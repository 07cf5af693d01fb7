// platform/program_end.h: the two ways the program ends, and the error stop's message.
// Every end goes through here, so the terminal is handed back once, whatever the reason.
#pragma once

#include <cstdint>

namespace platform {

// Where an error stop happened, shown as SSSS:DDDD: the service that failed and the system's
// error number (errno) behind it, both in hexadecimal.
enum class Service : std::uint16_t { None = 0, OpenFile = 1, ReadFile = 2, Terminal = 3 };
struct ErrorLocation {
    Service service = Service::None;
    int detail = 0;
};

[[noreturn]] void ExitProgram(int code);

// Writes "Runtime error NNN at SSSS:DDDD." and CR LF to standard output at the console
// cursor, then ends with exit code number. The screen stays as it is.
[[noreturn]] void ErrorStop(int number, ErrorLocation where = {});

// The error stop's line, for tests and for the terminal layer. Gives its length.
int FormatErrorLine(int number, ErrorLocation where, char (&line)[40]);

// Tests end the program's logic without ending the process: the hook is called with the exit
// code instead, and must not return (it throws, or longjmps).
using ProgramEndHook = void (*)(int code);
void SetProgramEndHook(ProgramEndHook hook);

}  // namespace platform
