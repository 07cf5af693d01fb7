// platform/tty.h: the controlling terminal, taken over at the first key read.
// Until then the program has not touched it, so an early error stop leaves it alone.
#pragma once

#include <cstdint>

namespace platform {

// Makes the platform ready at start-up: break, stop, resize and end-of-program signals.
// The terminal itself is not touched until the first key read.
void StartPlatform();

// Brings the terminal up to date with the screen, waits for input and decodes it into ReadKey
// codes (00h and a scan code for a key without a character). Gives how many, at least one.
// Takes the terminal over on its first call.
int ReadTerminalKeys(std::uint8_t* codes, int capacity);

// Brings the terminal up to date with the screen now. Nothing before the take-over.
void FlushTerminal();

// Before the error stop's line: the terminal up to date, drained, its cursor at the console
// cursor. Nothing when the terminal was never taken over.
void PrepareErrorLine();

// Hands the terminal back as it was found: default colours, autowrap on, cursor shown, the
// saved modes. Each at most once; safe to call twice, and before any take-over.
void RestoreTerminal();

}  // namespace platform
