// platform/terminal/tty.h: the controlling terminal and the program's end.
// With signals.h, the only part of the program that touches the operating system's terminal;
// it shows the console model's ConsoleImage and reads keys for it. Opened at start-up, when
// only its input modes change (no echo, no line editing), and taken over at the first key read,
// so an early error stop leaves the screen alone. It installs the signal handlers (signals.h).
#pragma once

#include <cstdint>

#include "platform/console_image.h"
#include "platform/error_line.h"

namespace platform {

// At start-up: the handlers of every signal that stops, resizes or ends the program, and,
// with quietInput, the terminal's input without echo or line editing. shown is what the
// terminal is to show from then on.
void StartTerminal(ConsoleImage& shown, bool quietInput);

// Brings the terminal up to date with shown, waits for input and decodes it into ReadKey
// codes (00h and a scan code for a key without a character). Gives how many, at least one.
// Takes the terminal over on its first call. This and the end are the only moments the
// terminal is updated: drawing between two key reads is never seen half done.
int ReadTerminalKeys(ConsoleImage& shown, std::uint8_t* codes, int capacity);

// After this, a break (SIGINT) ends the program only during a load.
void DisableBreak();

// Around each open() and read() of a file. From the first until the next key read, the
// terminal's interrupt character is live and a break ends the program with 255 and no message,
// so that a load that never ends can always be left.
void BeginFileOperation();
void EndFileOperation();

// The normal end: the last update, the terminal handed back as it was found (default colours,
// autowrap on, cursor shown, pastes unmarked, the saved modes), then the exit. Neither this nor
// StopWithError waits for a terminal that takes nothing for more than a moment. Both read the
// answers to status requests the terminal still owes before the modes go back, within the
// same second (a quarter of it from a terminal that has never answered one), so that none
// reaches the shell.
[[noreturn]] void EndProgram(int code);

// Called with the exit code instead of the exit, when set: it must not return.
void SetEndHook(void (*hook)(int code));

// The error stop: the terminal up to date with the cursor at the console cursor, the terminal
// handed back, "Runtime error NNN at SSSS:DDDD." on standard output, then the exit with number.
[[noreturn]] void StopWithError(int number, ErrorLocation where);

}  // namespace platform
