// ui/menu.h: the menu selector, the one window that every menu of every level is shown in.
#pragma once

namespace ui {

constexpr int MenuRows = 18;  // item rows visible at once

// Shows MenuList's first count items (count 0..99) with a highlight bar, until the user
// chooses: gives the chosen position, or 0 for Esc. F10 ends the program.
int RunMenu(int count);

}  // namespace ui
