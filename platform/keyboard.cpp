// platform/keyboard.cpp: ReadKey over the terminal, or over a test's script.
#include "platform/keyboard.h"

#include <algorithm>
#include <array>

#include "platform/console_image.h"
#include "platform/program_end.h"
#include "platform/test_seams.h"

namespace platform {

namespace {

// Keys decoded but not yet read: a key sequence gives 00h and its scan code in one go.
std::array<std::uint8_t, 16> queued;
int queuedCount = 0;
int queuedNext = 0;

bool scripted = false;
std::array<std::uint8_t, KeyScriptCapacity> script;
int scriptLength = 0;
int scriptNext = 0;
}  // namespace

std::uint8_t ReadKey() {
    if (queuedNext < queuedCount) return queued[queuedNext++];
    if (scripted) {
        if (scriptNext == scriptLength) ExitProgram(255);
        return script[scriptNext++];
    }
    queuedCount =
        ReadTerminalKeys(ConsoleForTerminal(), queued.data(), static_cast<int>(queued.size()));
    queuedNext = 1;
    return queued[0];
}

void ScriptKeys(std::string_view codes) {
    scripted = true;
    scriptLength = std::min<int>(static_cast<int>(codes.size()), KeyScriptCapacity);
    std::copy_n(codes.data(), scriptLength, script.data());
    scriptNext = 0;
    queuedCount = queuedNext = 0;
}

void StartPlatform() { StartTerminal(ConsoleForTerminal(), !scripted); }

void DisableBreakKey() { DisableBreak(); }

}  // namespace platform
