// app/main.cpp: the program's entry.
#include "catalogue/menu_list.h"

int main() {
    // The menus come in a later step; for now the program reads the top list and ends.
    catalogue::LoadMenuList(0, 0, 0);
    return 0;
}
