// platform/terminal/cursor_route.h: the presenter's cursor moves. Finds the fewest bytes that
// get the terminal's cursor from where the copy says it is to a cell, and sends them.
#pragma once

#include "platform/cells.h"
#include "platform/terminal/terminal_copy.h"

namespace platform {

// Gets the cursor to (column, row) by the cheapest route, as it is shown or hidden.
void MoveCursor(Output& out, const ScreenCells& screen, int column, int row);

// Gets the cursor to (column, row) to paint that cell, hidden first unless the route only
// rewrites cells of its row (as typing pushes it along) or it is there already.
void ReachCell(Output& out, const ScreenCells& screen, int column, int row);

}  // namespace platform
