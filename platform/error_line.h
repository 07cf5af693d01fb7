// platform/error_line.h: the error stop's one line, "Runtime error NNN at SSSS:DDDD.", a piece of
// the console model. Pure and header-only: the model's ErrorStop and the terminal layer's own
// failures both write it, and the terminal layer may include it to put it on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/cells.h"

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

// The line's text as the PC's standard output puts it on the screen: each character into the
// cell at the cursor, from (column, row) on and into the next row after column 80, the cell's
// colours kept, as the console's own output changes only the characters. Gives the number of
// the cell after the last one written; -1, with nothing written, when the text would go past
// the last cell, where the screen would have to scroll.
inline int PutLineInCells(ScreenCells& cells, int column, int row, std::string_view text) {
    const int first = CellIndex(column, row);  // column 81: the next row's first cell
    const int end = first + static_cast<int>(text.size());
    if (first < 0 || end > CellCount) return -1;
    for (std::size_t k = 0; k < text.size(); ++k) {
        cells[static_cast<std::size_t>(first) + k].ch = static_cast<std::uint8_t>(text[k]);
    }
    return end;
}

}  // namespace platform
