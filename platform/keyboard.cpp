// platform/keyboard.cpp: ReadKey over the terminal, or over a test's script.
#include "platform/keyboard.h"

#include <algorithm>
#include <array>
#include <csignal>

#include "platform/program_end.h"
#include "platform/tty.h"

namespace platform {

namespace {
constexpr int ScriptCapacity = 8192;

// Keys decoded but not yet read: a key sequence gives 00h and its scan code in one go.
std::array<std::uint8_t, 16> queued;
int queuedCount = 0;
int queuedNext = 0;

bool scripted = false;
std::array<std::uint8_t, ScriptCapacity> script;
int scriptLength = 0;
int scriptNext = 0;

volatile std::sig_atomic_t breakKeyDisabled = 0;  // the break handler reads it
}  // namespace

std::uint8_t ReadKey() {
    if (queuedNext < queuedCount) return queued[queuedNext++];
    if (scripted) {
        if (scriptNext == scriptLength) ExitProgram(255);
        return script[scriptNext++];
    }
    queuedCount = ReadTerminalKeys(queued.data(), static_cast<int>(queued.size()));
    queuedNext = 1;
    return queued[0];
}

void ScriptKeys(std::string_view codes) {
    scripted = true;
    scriptLength = std::min<int>(static_cast<int>(codes.size()), ScriptCapacity);
    std::copy_n(codes.data(), scriptLength, script.data());
    scriptNext = 0;
    queuedCount = queuedNext = 0;
}

bool AreKeysScripted() { return scripted; }

void DisableBreakKey() { breakKeyDisabled = 1; }
bool IsBreakKeyDisabled() { return breakKeyDisabled != 0; }

}  // namespace platform
