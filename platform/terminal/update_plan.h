// platform/terminal/update_plan.h: the presenter's choice of how to send an update. Each way
// is run dry first, counting its bytes, and the cheapest is sent.
#pragma once

#include <cstddef>

#include "platform/cells.h"
#include "platform/terminal/present.h"
#include "platform/terminal/present_shared.h"
#include "platform/terminal/scroll_plan.h"

namespace platform {

struct UpdatePlan {
    ScrollPlan scroll;
    bool erase = false;  // erase the terminal first; always after it was forgotten
    bool byColours = false;
};

// present.cpp: sends the update the plan says into out, and keeps the copy of the terminal.
void PutUpdate(Output& out, const ScreenCells& screen, const PresentCursor& cursor, int bells,
               const UpdatePlan& plan);

// The plan that sends the fewest bytes, and no more than capacity.
UpdatePlan ChoosePlan(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                      std::size_t capacity);

}  // namespace platform
