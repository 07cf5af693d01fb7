// app/walk.h: start-up and the walk through the menu levels.
// Owns LevelChoice: the walk sets it, nothing else reads it but the tests.
#pragma once

namespace app {

struct LevelChoiceData {
    int first = 0;   // chosen item of the top menu
    int second = 0;  // chosen item of the second-level menu
    int third = 0;   // chosen item of a third-level menu; 0 once Esc leaves that menu
};
extern const LevelChoiceData& LevelChoice;

// Platform ready, no third-level choice, break key off, cursor hidden.
void StartUp();
// The menus, from the top, until the program ends; never returns.
[[noreturn]] void Walk();

// Shows the topic of the leaf at position p of the menu just left: the file its slot names,
// the section numbered p.
void OpenTopic(int p);
// One visit of the third-level menu under the current top and second-level choice.
void OpenThirdLevel();

}  // namespace app
