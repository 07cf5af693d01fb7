// app/walk.cpp: the one control loop.
#include "app/walk.h"

#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "platform/keyboard.h"
#include "ui/frame.h"
#include "ui/menu.h"
#include "ui/viewer.h"

namespace app {

namespace {
LevelChoiceData levelChoice;
}  // namespace

const LevelChoiceData& LevelChoice = levelChoice;

void StartUp() {
    platform::StartPlatform();
    levelChoice.third = 0;
    platform::DisableBreakKey();
    ui::SetCursorVisible(false);
    // The catalogue file is opened at each list load, not here.
}

void OpenTopic(int p) {
    platform::Text<platform::TextCapacity> name;
    platform::SetText(name, catalogue::FileNameTable[p].View());
    platform::AppendText(name, ".txt");
    catalogue::NameTopicFile(name.View());
    ui::ViewTopic(catalogue::LoadTopic(p));
}

void OpenThirdLevel() {
    levelChoice.third =
        ui::RunMenu(catalogue::LoadMenuList(levelChoice.first, levelChoice.second, 0));
    if (levelChoice.third != 0) OpenTopic(levelChoice.third);
}

void Walk() {
    for (;;) {
        levelChoice.first = ui::RunMenu(catalogue::LoadMenuList(0, 0, 0));
        if (levelChoice.first == 0) ui::QuitProgram();
        for (;;) {
            levelChoice.second = ui::RunMenu(catalogue::LoadMenuList(levelChoice.first, 0, 0));
            if (levelChoice.second == 0) break;
            if (levelChoice.first == catalogue::ThirdLevelTopItem) {
                OpenThirdLevel();
            } else {
                OpenTopic(levelChoice.second);
            }
            // After a topic under a third-level item, that menu comes back until Esc.
            while (levelChoice.third != 0) OpenThirdLevel();
        }
    }
}

}  // namespace app
