// platform/tty.h: the controlling terminal, taken over at the first key read.
// Until then the program has not touched it, so an early error stop leaves it alone.
#pragma once

#include <cstdint>

namespace platform {

// Brings the terminal up to date with the screen, waits for input and decodes it into ReadKey
// codes (00h and a scan code for a key without a character). Gives how many, at least one.
// Takes the terminal over on its first call.
int ReadTerminalKeys(std::uint8_t* codes, int capacity);

// Before the error stop's line: the terminal up to date, drained, its cursor at the console
// cursor. Nothing when the terminal was never taken over.
void PrepareErrorLine();

// Hands the terminal back as it was found. Safe to call twice, and before any take-over.
void RestoreTerminal();

}  // namespace platform
