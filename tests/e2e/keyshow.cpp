// tests/e2e/keyshow.cpp: a window that shows every key ReadKey gives, for the end-to-end tests.
// Each key takes a numbered row ("#3 key 00 48"), newest at the bottom, so a test can tell two
// equal keys apart. F10 quits, 'E' stops with error 162, 'B' rings the bell, 'H' shows bytes a
// terminal would obey, 'C' shows the cursor at (12, 7).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "ui/frame.h"

namespace {

constexpr int Left = 10, Top = 5, Right = 70, Bottom = 15;
constexpr int TextColumn = Left + 2;
constexpr int FirstKeyRow = Top + 2;  // under the heading
constexpr int KeyRowCount = 7;        // rows 7..13
constexpr int HostileRow = Bottom - 1;
constexpr int RowWidth = Right - TextColumn;    // up to the right border
constexpr std::uint8_t WindowAttribute = 0x1E;  // yellow on blue

// What a terminal would obey if the bytes reached it raw: clear, retitle, CSI 31m through the
// 8-bit introducer, and the alternate screen. On our screen they are only glyphs.
constexpr std::string_view HostileBytes =
    "\x1b[2J"
    "\x1b]0;pwned\x07"
    "\x9b"
    "31m"
    "\x1b[?1049h";

struct KeyRow {
    int length = 0;
    std::array<char, 24> text{};
};

std::array<KeyRow, KeyRowCount> rows;  // oldest first
int keyCount = 0;
bool cursorShown = false;

void RecordKey(std::uint8_t code, int scanCode) {
    for (int i = 0; i + 1 < KeyRowCount; ++i) rows[i] = rows[i + 1];
    KeyRow& row = rows[KeyRowCount - 1];
    ++keyCount;
    const int length = scanCode < 0 ? std::snprintf(row.text.data(), row.text.size(),
                                                    "#%d key %02X", keyCount, code)
                                    : std::snprintf(row.text.data(), row.text.size(),
                                                    "#%d key %02X %02X", keyCount, code, scanCode);
    row.length = length;
}

void ShowKeys() {
    platform::SetForeground(14);
    platform::SetBackground(1);
    for (int i = 0; i < KeyRowCount; ++i) {
        std::array<char, RowWidth> padded;
        padded.fill(' ');
        for (int j = 0; j < rows[i].length; ++j) padded[j] = rows[i].text[j];
        platform::MoveTo(TextColumn, FirstKeyRow + i);
        platform::WriteText({padded.data(), padded.size()});
    }
    if (cursorShown) platform::MoveTo(12, 7);
}

// Poked, not written: WriteText would ring the BEL in the middle instead of showing it.
void ShowHostileLine() {
    int x = TextColumn;
    for (const char c : HostileBytes) {
        platform::PokeCell(x++, HostileRow, static_cast<std::uint8_t>(c), WindowAttribute);
    }
}

}  // namespace

int main() {
    ui::SetCursorVisible(false);
    ui::FillBackdrop();
    ui::DrawFrame(Left, Top, Right, Bottom, 14, 1, ' ', "");
    ui::CastShadow(Left, Top, Right, Bottom);
    platform::MoveTo(TextColumn, Top + 1);
    platform::WriteText("keyshow");
    for (;;) {
        ShowKeys();
        const std::uint8_t code = platform::ReadKey();
        if (code == platform::ExtendedKey) {
            const std::uint8_t scanCode = platform::ReadKey();
            if (scanCode == platform::ScanF10) ui::QuitProgram();
            RecordKey(code, scanCode);
            continue;
        }
        switch (code) {
            case 'E':
                platform::ErrorStop(162);
            case 'B':
                platform::WriteText("\x07");
                break;
            case 'H':
                ShowHostileLine();
                break;
            case 'C':
                ui::SetCursorVisible(true);
                cursorShown = true;
                break;
            default:
                break;
        }
        RecordKey(code, -1);
    }
}
