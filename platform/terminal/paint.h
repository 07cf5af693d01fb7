// platform/terminal/paint.h: the presenter's sending of an update: the erase, the scroll, the
// changed cells by rows or by colours, the cursor and the bells, as an UpdatePlan says. Keeps
// the copy of the terminal (terminal_copy.h); which plan to send is update_plan.h's choice.
#pragma once

#include "platform/cells.h"
#include "platform/terminal/scroll_plan.h"
#include "platform/terminal/terminal_copy.h"

namespace platform {

// One way of sending an update.
struct UpdatePlan {
    ScrollPlan scroll;
    bool erase = false;  // erase the terminal first; always after it was forgotten
    bool byColours = false;
};

// Sends the update the plan says into out, and keeps the copy of the terminal.
void PutUpdate(Output& out, const ScreenCells& screen, const PresentCursor& cursor, int bells,
               const UpdatePlan& plan);

}  // namespace platform
