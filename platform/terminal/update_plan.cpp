// platform/terminal/update_plan.cpp: choosing how to send an update.
//
// Cells go out row by row, or one colour at a time where that saves the colour changes of
// every row; the terminal is erased first or not; a band of rows that moved is scrolled or
// painted again. Each way is first run dry, counting bytes, on a copy of the terminal that is
// put back afterwards; the cheapest is sent.
#include "platform/terminal/update_plan.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/terminal/scroll_plan.h"
#include "platform/test_seams.h"

namespace platform {

namespace {

bool scrollingAllowed = true;  // tests turn it off, to compare the pictures of both ways

std::size_t MeasureUpdate(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          const UpdatePlan& plan) {
    const TerminalData saved = terminal;
    Output counter{nullptr, std::numeric_limits<std::size_t>::max()};
    PutUpdate(counter, screen, cursor, bells, plan);
    terminal = saved;
    return counter.length;
}

// The scrolls worth measuring in one direction: bands that moved by one row, exactly or but
// for a few cells, and bands that moved unchanged by the likeliest other counts. Gives how
// many it put into plans.
constexpr std::size_t ScrollCandidateCapacity = 4;

int FindScrollCandidates(const ScreenCells& screen, bool up, ScrollPlan* plans) {
    int found = 0;
    const auto add = [&](const ScrollPlan& plan) {
        if (plan.top != 0 && std::find(plans, plans + found, plan) == plans + found) {
            plans[found++] = plan;
        }
    };
    const int width = terminal.width;
    const int height = terminal.height;
    add(FindBand(screen, terminal.cells, width, height, up, 1, 0));
    add(FindBand(screen, terminal.cells, width, height, up, 1, width / 4));
    for (const int count : FindLikelyCounts(screen, terminal.cells, width, height, up)) {
        if (count != 0) add(FindBand(screen, terminal.cells, width, height, up, count, 0));
    }
    return found;
}

}  // namespace

// The plan that sends the fewest bytes; on a tie the simpler one. Bands that match but for a
// few cells are tried too: a row may change as well as move. A scroll costs its region, move,
// line move and reset (13 bytes) and the cells of the rows that enter, so changes that cost no
// more than 13 bytes and a row are sent as they are without a search: a scroll could save
// them a few bytes at most.
UpdatePlan ChoosePlan(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                      std::size_t capacity) {
    UpdatePlan best;
    std::size_t bestBytes = MeasureUpdate(screen, cursor, bells, best);
    if (!terminal.forgotten && bestBytes <= 13 + static_cast<std::size_t>(terminal.width)) {
        return best;
    }
    const auto consider = [&](const UpdatePlan& plan) {
        const std::size_t bytes = MeasureUpdate(screen, cursor, bells, plan);
        if (bytes < bestBytes && bytes <= capacity) {
            best = plan;
            bestBytes = bytes;
        }
    };
    std::array<ScrollPlan, 2 * ScrollCandidateCapacity> scrolls{};
    int scrollCount = 0;
    if (!terminal.forgotten && scrollingAllowed && terminal.sizeKnown) {
        // Where a line that leaves a region upwards goes into the history, only bands that
        // move down are scrolled; the rest are painted again.
        if (terminal.kind.upScrollsKeepHistoryClean) {
            scrollCount = FindScrollCandidates(screen, true, scrolls.data());
        }
        scrollCount += FindScrollCandidates(screen, false, scrolls.data() + scrollCount);
    }
    for (const bool byColours : {false, true}) {
        if (byColours) consider({{}, false, true});
        if (terminal.forgotten) continue;
        consider({{}, true, byColours});
        for (int k = 0; k < scrollCount; ++k) consider({scrolls[k], false, byColours});
    }
    return best;
}

void AllowTerminalScrolling(bool allowed) { scrollingAllowed = allowed; }

}  // namespace platform
