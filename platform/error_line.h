// platform/error_line.h: the error stop's one line, "Runtime error NNN at SSSS:DDDD.", a piece of
// the console model. Pure and header-only: the model's ErrorStop and the terminal layer's own
// failures both write it, and the terminal layer may include it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {

// Where an error stop happened, shown as SSSS:DDDD: the service that failed and the system's
// error number (errno) behind it, both in hexadecimal.
enum class Service : std::uint16_t { None = 0, OpenFile = 1, ReadFile = 2, Terminal = 3 };
struct ErrorLocation {
    Service service = Service::None;
    int detail = 0;
};

// The line, with its CR LF. Gives its length.
inline int FormatErrorLine(int number, ErrorLocation where, char (&line)[40]) {
    return std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", number & 0xFF,
                         static_cast<unsigned>(where.service),
                         static_cast<unsigned>(where.detail) & 0xFFFF);
}

}  // namespace platform
