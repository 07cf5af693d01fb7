// platform/tty.h: the controlling terminal, taken over at the first key read.
// Until then only its input modes have changed (no echo, no line editing), so an early error
// stop leaves the screen alone.
#pragma once

#include <cstdint>

namespace platform {

// Makes the platform ready at start-up: break, stop, resize and end-of-program signals, and
// the terminal's input quiet. Its screen is not touched until the first key read.
void StartPlatform();

// Brings the terminal up to date with the screen, waits for input and decodes it into ReadKey
// codes (00h and a scan code for a key without a character). Gives how many, at least one.
// Takes the terminal over on its first call.
int ReadTerminalKeys(std::uint8_t* codes, int capacity);

// Brings the terminal up to date with the screen now. Nothing before the take-over.
void FlushTerminal();

// Called as a file is opened or read: until the next key read, a break (the terminal's
// interrupt character) ends the program with 255, so that a load that never ends can be left.
void LetBreakEndLoad();

// The way out begins: no signal is taken from here on, so none cuts the end in two.
void HoldSignals();

// The normal end: the last update, then the terminal handed back. Neither waits for a
// terminal that takes nothing for more than a moment.
void FinishTerminal();

// Before the error stop's line: the terminal up to date, its cursor at the console cursor, and
// the restore string sent. Nothing when the terminal was never taken over.
void PrepareErrorLine();

// The error stop's line onto standard output, waiting for it at most a moment.
void WriteErrorLine(const char* line, int length);

// Hands the terminal back as it was found: default colours, autowrap on, cursor shown, pastes
// unmarked, the saved modes. Each at most once; safe to call twice, and before any take-over.
void RestoreTerminal();

}  // namespace platform
