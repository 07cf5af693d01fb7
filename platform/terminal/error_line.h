// platform/terminal/error_line.h: the error stop's one line, "Runtime error NNN at SSSS:DDDD."
// Pure: the console model's ErrorStop and the terminal layer's own failures both write it.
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

// The line, with its CR LF. Gives its length.
int FormatErrorLine(int number, ErrorLocation where, char (&line)[40]);

}  // namespace platform
