// platform/terminal/tty.h: the controlling terminal and the program's end.
// With signals.h, the only part of the program that touches the operating system's terminal;
// it shows the console model's ConsoleImage and reads keys for it. Opened at start-up, when
// only its input modes change (no echo, no line editing), and taken over at the first key read,
// so an early error stop leaves the screen alone. It installs the signal handlers (signals.h).
#pragma once

#include "platform/console_image.h"

// The layer's services, declared in platform/console_image.h, as the terminal gives them:
//
// StartTerminal installs the handlers of every signal that stops, resizes or ends the program.
//
// ReadTerminalKeys takes the terminal over on its first call.
//
// BeginFileOperation and EndFileOperation: from the first until the next key read, the
// terminal's interrupt character is live and a break ends the program with 255 and no message,
// so that a load that never ends can always be left.
//
// EndProgram: the last update, the terminal handed back as it was found (default colours,
// autowrap on, cursor shown, pastes unmarked, the saved modes), then the exit. Neither this nor
// StopWithError waits for a terminal that takes nothing for more than a moment. Both read the
// answers to status requests the terminal still owes before the modes go back, within the
// same second (a quarter of it from a terminal that has never answered one), so that none
// reaches the shell.
//
// StopWithError: the terminal up to date with the cursor at the console cursor, the terminal
// handed back, "Runtime error NNN at SSSS:DDDD." on standard output, then the exit with number.
