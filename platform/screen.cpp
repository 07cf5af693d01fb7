// platform/screen.cpp: the cell screen and the console writes into it.
#include "platform/screen.h"

#include "platform/console_image.h"
#include "platform/test_seams.h"

namespace platform {

namespace {
ConsoleImage console;  // the cells, the console cursor and the bells
// These references alias fields of console, so a write through them is at once what
// ConsoleForTerminal hands out; there is no second copy to keep in step.
ScreenCells& screenBuffer = console.cells;
int& cursorColumn = console.cursorColumn;
int& cursorRow = console.cursorRow;
std::uint8_t textAttribute = 0x07;
std::uint16_t cursorShape = StartCursorShape;
}  // namespace

const ScreenCells& ScreenBuffer = console.cells;
const std::uint8_t& TextAttribute = textAttribute;

// Replaces the low four bits and keeps the background in bits 4 to 6; bit 7 is cleared. With 1Eh
// in force, colour 7 gives 17h.
void SetForeground(int colour) {
    textAttribute = static_cast<std::uint8_t>((textAttribute & 0x70) | (colour & 0x0F));
}

// Only three bits of colour count: with 07h in force, colour 9 becomes 1 and gives 17h.
void SetBackground(int colour) {
    textAttribute = static_cast<std::uint8_t>((textAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void MoveTo(int x, int y) {
    if (!IsOnScreen(x, y)) return;
    cursorColumn = x;
    cursorRow = y;
}

void WriteText(std::string_view text) {
    for (const char c : text) {
        switch (static_cast<unsigned char>(c)) {
            case 0x07:
                ++console.bells;
                break;
            case 0x08:
                // From column 81 this steps back to 80, so the next glyph overwrites the row's
                // last cell.
                if (cursorColumn > 1) --cursorColumn;
                break;
            case 0x0A:
                // The column stays as it is; a new line at the left edge needs 0Dh as well.
                if (cursorRow < ScreenHeight) ++cursorRow;
                break;
            case 0x0D:
                cursorColumn = 1;
                break;
            default:
                // The cursor may stand one past the last column; what is written there is lost,
                // so a long write can never reach the next row or scroll the screen.
                if (cursorColumn <= ScreenWidth) {
                    screenBuffer[CellIndex(cursorColumn, cursorRow)] = {
                        static_cast<std::uint8_t>(c), textAttribute};
                    ++cursorColumn;
                }
                break;
        }
    }
}

void ClearScreen() {
    screenBuffer.fill({' ', textAttribute});
    cursorColumn = 1;
    cursorRow = 1;
}

void PokeCell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    if (IsOnScreen(x, y)) screenBuffer[CellIndex(x, y)] = {ch, attr};
}

void PokeAttribute(int x, int y, std::uint8_t attr) {
    if (IsOnScreen(x, y)) screenBuffer[CellIndex(x, y)].attr = attr;
}

int CursorColumn() { return cursorColumn; }
int CursorRow() { return cursorRow; }

std::uint16_t GetCursorShape() { return cursorShape; }
// The hidden flag is derived from the shape here, so the shape must change through this call or
// the two disagree.
void SetCursorShape(std::uint16_t shape) {
    cursorShape = shape;
    console.cursorHidden = IsCursorHidden(shape);
}

// Reading also zeroes the count, so a bell is handed out once.
int TakePendingBells() {
    const int bells = console.bells;
    console.bells = 0;
    return bells;
}

ConsoleImage& ConsoleForTerminal() { return console; }

void ResetScreen() {
    screenBuffer.fill(Cell{});
    textAttribute = 0x07;
    cursorColumn = 1;
    cursorRow = 1;
    // Goes through the setter so that cursorHidden is reset along with the shape.
    SetCursorShape(StartCursorShape);
    console.bells = 0;
}

}  // namespace platform
