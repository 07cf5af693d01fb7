// platform/test_seams.h: what tests and test tools put in place of the platform's edges: the
// key source, the screen's start state, the presenter's scrolling and the program's end; and
// what they read of the console that the screens have no use for.
// Only tests, test tools and the files that define these include it.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// ReadKey takes these bytes, in order, instead of the terminal's keys, and the terminal is
// then left alone. When they run out the program ends with 255, as when the terminal's input
// ends. At most KeyScriptCapacity bytes are kept.
constexpr int KeyScriptCapacity = 8192;
void ScriptKeys(std::string_view codes);

// Back to the state at program start: spaces in 07h, cursor (1, 1), shape 0607h.
void ResetScreen();

// The console cursor: where the next write begins (column 81 after a write into column 80).
int CursorColumn();
int CursorRow();

// Whether a cursor shape hides the cursor: its start-line byte has 20h set.
constexpr bool IsCursorHidden(std::uint16_t shape) { return (shape >> 8) & 0x20; }

// The bells WriteText rang since they were last taken, by the terminal or by this; taken.
int TakePendingBells();

// On (the state at start), the presenter may ask the terminal to scroll; off, it sends every
// change as cells. For comparing the two pictures.
void AllowTerminalScrolling(bool allowed);

// The program's logic ends without the process ending: the hook is called with the exit code
// instead, and must not return (it throws, or longjmps).
using ProgramEndHook = void (*)(int code);
void SetProgramEndHook(ProgramEndHook hook);

}  // namespace platform
