// platform/terminal/signals.h: the signal handlers and everything they read or write.
// tty installs them, names the terminal they hand back and tells them what it owes; they record
// what happened for the key loop, which takes it here. Only tty includes this.
#pragma once

#include <termios.h>

namespace platform {

// Once, at start-up: a handler for every signal that stops, resizes or ends the program, and
// the pipe through which they wake the key wait. Gives the pipe's end to poll, -1 without one.
int InstallSignalHandlers();

// The terminal the handlers hand back: its descriptor, its status flags as opened (blocking),
// the user's modes, and the quiet modes a stop before the take-over resumes in. Named once it
// is open, before its modes first change.
void NameHandedTerminal(int fd, int flags, const termios& userModes, const termios& quietModes);

// From now on a resume is the key loop's to finish: a stop leaves the modes to it.
void NoteTakenOver();

// What every way out owes the terminal. Each is given back at most once.
void OweUserModes();      // the modes in force are not the user's
void OweRestoreString();  // the take-over sequence is out, or about to go
bool IsRestoreStringOwed();
void NoteRestoreStringSent();  // the main path wrote it, with the last update or on its own

// Gives back what is still owed without waiting: the restore string, in place of whatever
// output is still queued when the terminal takes not all of it, then the user's modes.
void GiveBackTerminal();

// Every signal held back from here on, so that the way out is never cut in two.
void BlockSignals();

// The answers to status requests (CSI 0n, CSI 3n) the terminal still owes, how many bytes of
// the next one (0-3) have been read already, and the normal end's wait for them: a handler
// that ends or stops the program reads them, for waitMs at most, before it hands the modes
// back, so that they do not reach the shell as typed text. Kept current by the main path
// before every wait and every return to it.
void NoteAnswersOwed(int count, int heldBytes, int waitMs);

// What the handlers recorded since the key loop last looked, each taken once.
bool TakeResume();  // SIGCONT, or SIGTSTP handled: take the terminal again
bool TakeResize();  // SIGWINCH: read the size again

// A break (SIGINT) ends the program with 255 while a load is under way (live), while a file is
// opened or read, and everywhere until the break key is turned off; otherwise it does nothing.
void SetBreakLive(bool live);
bool IsBreakLive();
void SetFileOperation(bool underWay);
void TurnBreakKeyOff();

}  // namespace platform
