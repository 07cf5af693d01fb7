// app/main.cpp: the program's entry. It takes no arguments and reads no settings: whatever
// is given is ignored.
#include "app/walk.h"

int main() {
    app::StartUp();
    app::Walk();
}
