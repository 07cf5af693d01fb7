// platform/terminal/error_line.cpp: the error stop's line.
#include "platform/terminal/error_line.h"

#include <cstdio>

namespace platform {

// The masks hold number to three digits and detail to four, so the line is always 33 characters:
// 258 prints as 002.
int FormatErrorLine(int number, ErrorLocation where, char (&line)[40]) {
    return std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", number & 0xFF,
                         static_cast<unsigned>(where.service),
                         static_cast<unsigned>(where.detail) & 0xFFFF);
}

}  // namespace platform
