// platform/keyboard.h: the PC keyboard as the program sees it, and the break key.
// Keys come from the terminal, or from a script that a test puts in its place.
#pragma once

#include <cstdint>

namespace platform {

// Codes of the keys the screens act on.
constexpr std::uint8_t EscKey = 0x1B;
constexpr std::uint8_t EnterKey = 0x0D;
constexpr std::uint8_t SpaceKey = 0x20;
constexpr std::uint8_t ExtendedKey = 0x00;  // a scan code follows
constexpr std::uint8_t ScanF10 = 0x44;
constexpr std::uint8_t ScanUp = 0x48;
constexpr std::uint8_t ScanDown = 0x50;

// Waits for one key. A key with a character gives its code (Esc 1Bh, Enter 0Dh, Space 20h);
// a key without one gives 00h, and the next ReadKey gives its scan code at once
// (Up 48h, Down 50h, F10 44h). Ctrl-C gives 03h.
std::uint8_t ReadKey();

// Makes the platform ready at start-up: the terminal layer's signals, and the terminal's input
// quiet (platform/terminal/tty.h). Its screen is not touched until the first key read.
void StartPlatform();

// After this, a break (Ctrl-C) no longer ends the program but while a file is opened or read:
// it is the key 03h.
void DisableBreakKey();

}  // namespace platform
