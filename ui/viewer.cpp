// ui/viewer.cpp: ViewTopic.
#include "ui/viewer.h"

#include <algorithm>

#include "catalogue/topic.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/frame.h"

namespace ui {

namespace {
constexpr int Left = 1, Top = 1, Right = 77;
constexpr int Yellow = 14, Blue = 1;

void DrawLines(int top, int rows) {
    platform::SetForeground(Yellow);
    platform::SetBackground(Blue);
    for (int row = 0; row < rows; ++row) {
        platform::MoveTo(Left + 1, Top + 1 + row);
        platform::WriteText(catalogue::TopicText.lines[top + row].View());
    }
}
}  // namespace

void ViewTopic(int n) {
    int top = 1;
    // A short topic gets a shorter window; n = 0 leaves an empty frame and DrawLines writes
    // nothing.
    const int rows = std::min(n, ViewerRows);  // the window's height stays for the whole call
    FillBackdrop();
    DrawFrame(Left, Top, Right, Top + rows + 1, Yellow, Blue, ' ', "");
    CastShadow(Left, Top, Right, Top + rows + 1);
    DrawLines(top, rows);
    for (;;) {
        const std::uint8_t key = platform::ReadKey();
        if (key == platform::EscKey) return;
        if (key != platform::ExtendedKey) continue;  // Enter and Space too: nothing to choose
        // Special keys arrive as two reads, the prefix and then the scan code, so this second read
        // must follow only the prefix.
        switch (platform::ReadKey()) {
            case platform::ScanF10:
                QuitProgram();
            case platform::ScanUp:
                if (top == 1) break;
                --top;
                DrawLines(top, rows);
                break;
            case platform::ScanDown:
                // With n = 30 and 21 rows, top stops at 10, as 10 + 21 - 1 = 30. When everything
                // fits, top never leaves 1.
                if (top + rows - 1 >= n) break;  // the last line is on the bottom row
                ++top;
                DrawLines(top, rows);
                break;
            default:
                break;
        }
    }
}

}  // namespace ui
