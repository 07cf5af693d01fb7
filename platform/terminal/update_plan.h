// platform/terminal/update_plan.h: the presenter's choice of how to send an update. Each way
// is run dry first through paint.h, counting its bytes, and the cheapest is sent.
#pragma once

#include <cstddef>

#include "platform/cells.h"
#include "platform/terminal/paint.h"
#include "platform/terminal/terminal_copy.h"

namespace platform {

// The plan that sends the fewest bytes, and no more than capacity.
UpdatePlan ChoosePlan(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                      std::size_t capacity);

}  // namespace platform
