// platform/console_image.h: the console as the layer beneath the console model reads it, and
// the services that layer gives the model. Only platform/ includes this: screen.cpp keeps the
// image, keyboard.cpp hands it to the layer at start-up and at each key read, and the layer
// shows it and takes its bells. The screens see only the const views of platform/screen.h.
// Two layers define the services with these same declarations: the terminal layer
// (platform/terminal/tty.h) in the native build, the page layer (platform/web/page.h) in the
// web build; the build links one of them.
#pragma once

#include <cstdint>

#include "platform/cells.h"
#include "platform/error_line.h"

namespace platform {

// What the console shows. The console model writes it; the layer reads it when it brings the
// screen up to date, and takes the bells.
struct ConsoleImage {
    ScreenCells cells{};
    int cursorColumn = 1;  // where the next write begins; 81 after a write into column 80
    int cursorRow = 1;
    bool cursorHidden = false;
    int bells = 0;  // rung since the layer last took them
};

// The screen, the cursor and the bells, for the layer.
ConsoleImage& ConsoleForTerminal();

// At start-up: whatever stops or ends the program from outside made ready, and, with
// quietInput, the input without echo or line editing. shown is what the screen is to show from
// then on; the screen itself is not touched until the first key read.
void StartTerminal(ConsoleImage& shown, bool quietInput);

// Brings the screen up to date with shown, waits for input and decodes it into ReadKey codes
// (00h and a scan code for a key without a character). Gives how many, at least one. This and
// the end are the only moments the screen is updated: drawing between two key reads is never
// seen half done.
int ReadTerminalKeys(ConsoleImage& shown, std::uint8_t* codes, int capacity);

// After this, a break (SIGINT) ends the program only during a load.
void DisableBreak();

// Around each open() and read() of a file: a break in between ends the program with 255.
void BeginFileOperation();
void EndFileOperation();

// The normal end: the last update, the screen handed back, then the exit.
[[noreturn]] void EndProgram(int code);

// Called with the exit code instead of the exit, when set: it must not return.
void SetEndHook(void (*hook)(int code));

// The error stop: the screen up to date, "Runtime error NNN at SSSS:DDDD." where the console
// cursor stands, then the exit with number.
[[noreturn]] void StopWithError(int number, ErrorLocation where);

}  // namespace platform
