// platform/web/page.h: the page layer, the console shown in a web page and fed by its keys.
// The program is compiled by emscripten with Asyncify, so a key read can wait on the page's
// events; page.js draws, takes the keys and ends. Only page.cpp speaks to the page.
#pragma once

#include "platform/console_image.h"

// The layer's services, declared in platform/console_image.h, as the page gives them:
//
// StartTerminal: nothing to start; the page is ready before the program runs. The screen is
// drawn at the first key read, so an early error stop shows its line on a blank screen.
//
// ReadTerminalKeys hands the page the rows that changed since the last time, the cursor and
// the bells, then waits for a key the screens act on; the page ignores every other key.
//
// There is no break key in a page: DisableBreak and the file operations' marks do nothing.
//
// EndProgram and StopWithError: the last rows handed over, the page told the code (and, for an
// error stop, that the line is on the screen), then the program waits for ever: the page drops
// it and starts a new one when the reader asks for it.
