// platform/console_image.h: the console as the terminal layer reads it. Only platform/ includes
// this: screen.cpp keeps the image, keyboard.cpp hands it to the terminal layer at start-up and
// at each key read, and the terminal layer shows it and takes its bells. The screens see only
// the const views of platform/screen.h.
#pragma once

#include "platform/cells.h"

namespace platform {

// What the console shows. The console model writes it; the terminal layer reads it when it
// brings the terminal up to date, and takes the bells.
struct ConsoleImage {
    ScreenCells cells{};
    int cursorColumn = 1;  // where the next write begins; 81 after a write into column 80
    int cursorRow = 1;
    bool cursorHidden = false;
    int bells = 0;  // rung since the terminal last took them
};

// The screen, the cursor and the bells, for the terminal layer.
ConsoleImage& ConsoleForTerminal();

}  // namespace platform
