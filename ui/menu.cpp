// ui/menu.cpp: RunMenu.
#include "ui/menu.h"

#include "catalogue/menu_list.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/frame.h"

namespace ui {

namespace {
constexpr int Left = 10, Top = 2, Right = 70, Bottom = 21;
constexpr int ItemColumn = Left + 1, FirstItemRow = Top + 1;
constexpr int Yellow = 14, Blue = 1, Brown = 6;

// The 18 item rows from item `first`, then the bar over item `selected`. Entries past the
// count are empty, so their rows keep the window's blank inside.
void DrawItems(int first, int selected) {
    const auto& display = catalogue::MenuList.display;
    platform::SetForeground(Yellow);
    platform::SetBackground(Blue);
    for (int row = 0; row < MenuRows; ++row) {
        platform::MoveTo(ItemColumn, FirstItemRow + row);
        platform::WriteText(display[first + row].View());
    }
    platform::SetForeground(Yellow);
    platform::SetBackground(Brown);
    platform::MoveTo(ItemColumn, FirstItemRow + selected - first);
    platform::WriteText(display[selected].View());
}
}  // namespace

int RunMenu(int count) {
    int first = 1;
    int selected = 1;
    FillBackdrop();
    DrawFrame(Left, Top, Right, Bottom, Yellow, Blue, ' ', "");
    CastShadow(Left, Top, Right, Bottom);
    DrawItems(first, selected);
    for (;;) {
        const std::uint8_t key = platform::ReadKey();
        if (key == platform::EscKey) return 0;
        if (key == platform::EnterKey || key == platform::SpaceKey) return selected;
        if (key != platform::ExtendedKey) continue;
        switch (platform::ReadKey()) {
            case platform::ScanF10:
                QuitProgram();
            case platform::ScanUp:
                if (selected == 1) break;
                if (selected == first) --first;
                --selected;
                DrawItems(first, selected);
                break;
            case platform::ScanDown:
                // Also nothing in an empty list: the bar stays on the first, empty entry.
                if (selected >= count) break;
                if (selected == first + MenuRows - 1) ++first;
                ++selected;
                DrawItems(first, selected);
                break;
            default:
                break;
        }
    }
}

}  // namespace ui
