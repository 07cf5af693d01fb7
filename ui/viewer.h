// ui/viewer.h: the topic viewer: a window across the top of the screen that scrolls the
// section just loaded line by line.
#pragma once

namespace ui {

constexpr int ViewerRows = 21;  // text rows at most

// Shows TopicText's lines 1..n (n 0..520) until the user presses Esc. F10 ends the program.
void ViewTopic(int n);

}  // namespace ui
