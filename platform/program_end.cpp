// platform/program_end.cpp: exit and error stop, handed to the terminal layer's end.
#include "platform/program_end.h"

#include "platform/console_image.h"
#include "platform/test_seams.h"

namespace platform {

void ExitProgram(int code) { EndProgram(code); }

void ErrorStop(int number, ErrorLocation where) { StopWithError(number, where); }

void SetProgramEndHook(ProgramEndHook hook) { SetEndHook(hook); }

}  // namespace platform
