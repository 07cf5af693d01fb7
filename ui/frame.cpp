// ui/frame.cpp: backdrop, frames, shadows, cursor.
#include "ui/frame.h"

#include <algorithm>

#include "platform/program_end.h"
#include "platform/screen.h"

namespace ui {

namespace {
// Double-line box characters of code page 437, one byte per cell.
constexpr char TopLeft = '\xC9', TopRight = '\xBB', BottomLeft = '\xC8', BottomRight = '\xBC';
constexpr char Horizontal = '\xCD', Vertical = '\xBA';

// Written only when hiding, so a hide must come before the first show. A second hide in a row
// would remember the hidden shape.
std::uint16_t rememberedShape = 0;

// Division that rounds towards minus infinity, as a title too long for its frame needs.
int FloorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// width counts only the middle cells, so the row takes width + 2 columns: a frame from column 10
// to 70 has width 59 and covers 61.
void WriteRow(int x, int y, char left, char middle, int width, char right) {
    platform::MoveTo(x, y);
    platform::Text<platform::TextCapacity> row;
    platform::AppendText(row, {&left, 1});
    platform::AppendText(row, Replicate(middle, width).View());
    platform::AppendText(row, {&right, 1});
    platform::WriteText(row.View());
}
}  // namespace

void FillBackdrop() {
    for (int y = 1; y <= platform::ScreenHeight; ++y) {
        for (int x = 1; x <= platform::ScreenWidth; ++x) {
            platform::PokeCell(x, y, BackdropChar, BackdropAttribute);
        }
    }
}

platform::Text<platform::TextCapacity> Replicate(char ch, int n) {
    platform::Text<platform::TextCapacity> text;
    text.length = std::clamp(n, 0, platform::TextCapacity);
    // The whole array is filled, but length alone decides how much View gives.
    text.bytes.fill(ch);
    return text;
}

void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, char fill, std::string_view title) {
    const int width = x2 - x1 - 1;
    platform::SetForeground(fg);
    platform::SetBackground(bg);
    WriteRow(x1, y1, TopLeft, Horizontal, width, TopRight);
    if (!title.empty()) {
        // The whole part of ((x1 + x2 - 1 - length) / 2 + 0.5). A title too long for the frame
        // gives a column of 0 or less, the move is ignored, and the title follows the border.
        const int t = FloorDiv(x1 + x2 - static_cast<int>(title.size()), 2);
        // The title goes over the finished border, with a blank on each side. Between columns 10
        // and 70 a title of 4 characters gives (80 - 4) / 2 = 38 and covers columns 38 to 43.
        platform::MoveTo(t, y1);
        platform::Text<platform::TextCapacity> text =
            platform::MakeText<platform::TextCapacity>(" ");
        platform::AppendText(text, title);
        platform::AppendText(text, " ");
        platform::WriteText(text.View());
    }
    for (int y = y1 + 1; y < y2; ++y) WriteRow(x1, y, Vertical, fill, width, Vertical);
    WriteRow(x1, y2, BottomLeft, Horizontal, width, BottomRight);
}

void ShadeCell(int x, int y) { platform::PokeAttribute(x, y, ShadowAttribute); }

void ShadeRect(int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) ShadeCell(x, y);
    }
}

void CastShadow(int x1, int y1, int x2, int y2) {
    // For corners (10, 2) and (70, 21) this is row 22, columns 12 to 72; the next call shades
    // columns 71 and 72, rows 3 to 22. The overlap does no harm, as shading sets a fixed
    // attribute.
    ShadeRect(x1 + 2, y2 + 1, x2 + 2, y2 + 1);
    ShadeRect(x2 + 1, y1 + 1, x2 + 2, y2 + 1);
}

void SetCursorVisible(bool show) {
    if (show) {
        platform::SetCursorShape(rememberedShape);
        return;
    }
    rememberedShape = platform::GetCursorShape();
    platform::SetCursorShape(static_cast<std::uint16_t>(0x2000 | (rememberedShape & 0x00FF)));
}

void QuitProgram() {
    // The colours are set before clearing, so that the blank cells get attribute 07h.
    platform::SetForeground(7);
    platform::SetBackground(0);
    platform::ClearScreen();
    SetCursorVisible(true);
    // Does not return; RunMenu's F10 case relies on that and has no break.
    platform::ExitProgram(0);
}

}  // namespace ui
