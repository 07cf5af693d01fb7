// platform/program_end.h: the two ways the program ends, as the rest of the program calls them.
// Both hand the terminal back first, once. The terminal layer does the work
// (platform/terminal/tty.h), and its signal handlers are the only other ways out.
#pragma once

#include "platform/error_line.h"

namespace platform {

[[noreturn]] void ExitProgram(int code);

// Writes "Runtime error NNN at SSSS:DDDD." and CR LF to standard output at the console
// cursor, then ends with exit code number. The screen stays as it is: on the terminal the line
// takes the colours of the cells it covers; a file or a pipe gets only the line's bytes.
[[noreturn]] void ErrorStop(int number, ErrorLocation where = {});

}  // namespace platform
