// The pacing of updates: a line of a given speed, simulated a millisecond at a time, with keys
// at set times. Each key moves the picture on at once; an update goes out when the rule lets
// it, showing the picture as it is by then. The system's queue and the terminal's answers are
// faked here, each on or off.
#include "platform/terminal/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Line {
    const char* name;
    double bytesPerMs;  // 0.24 is 2400 baud, 0.96 is 9600
    bool queueTold;     // the system says how much it holds (a serial line)
    bool answers;       // the terminal answers status requests
    int answersUntil;   // ms after which it answers no more; 0: never stops
    int keys;           // held Downs, one every keyGap ms
    int keyGap;
    int slowFrom = 0;     // until then the line carries 1000 bytes a ms, and answers at once
    int latencyMs = 0;    // how long an answer takes to come back once the terminal has it all
    int lostAnswer = -1;  // the answer, counted from 0, that never comes back
};

struct Sent {
    long at;
    int shows;  // the key count the picture shows
    int queuedBefore;
    bool answerOwedBefore;
    bool asked;
};

struct Session {
    std::vector<Sent> updates;
    long lastKeyAt = 0;
    long drainedAt = 0;  // when the line had taken the last byte
};

// An update costs a frame's worth and a row for each step it shows: 5 merged steps cost one
// update, not five.
std::size_t UpdateBytes(int steps) { return 40 + 60 * static_cast<std::size_t>(steps); }

Session Simulate(const Line& line) {
    ResetPacing();
    Session run;
    double inFlight = 0;  // bytes queued for the line
    struct Request {
        double ahead;   // bytes still ahead of it
        long answerAt;  // once the terminal has it: when its answer is back
    };
    std::deque<Request> requests;
    int position = 0, shown = 0, answered = 0;
    const long end = 600'000;
    for (long now = 0; now < end; ++now) {
        if (position < line.keys && now == static_cast<long>(position + 1) * line.keyGap) {
            ++position;  // the key acts at once
            run.lastKeyAt = now;
        }
        const double taken = std::min(inFlight, now < line.slowFrom ? 1000 : line.bytesPerMs);
        inFlight -= taken;
        for (Request& request : requests) {
            request.ahead -= taken;
            if (request.ahead <= 0 && request.answerAt < 0) request.answerAt = now + line.latencyMs;
        }
        while (!requests.empty() && requests.front().answerAt >= 0 &&
               requests.front().answerAt <= now) {
            requests.pop_front();
            const bool answering =
                line.answers && (line.answersUntil == 0 || now < line.answersUntil);
            if (answering && answered++ != line.lostAnswer) NoteStatusAnswer(now);
        }
        const int queued = line.queueTold ? static_cast<int>(inFlight) : 0;
        if (shown != position && UpdateMayGo(queued, now)) {
            const bool owed = AnswerExpected();
            const std::size_t bytes = UpdateBytes(position - shown);
            const bool ask = StatusRequestWanted(now);
            NoteUpdateSent(bytes, ask, now);
            inFlight += static_cast<double>(bytes);
            if (ask) requests.push_back({inFlight, -1});
            run.updates.push_back({now, position, queued, owed, ask});
            shown = position;
        }
        if (position == line.keys && shown == position && inFlight <= 0 && requests.empty()) {
            run.drainedAt = now;
            break;
        }
    }
    return run;
}

// Also on a line that was fast until keys began, so that its requests had become rare: the
// first answer after it slowed is waited for, not given up.
TEST(Pacing, NeverSendsAnUpdateWhileTheLastIsUntaken) {
    static constexpr Line lines[] = {
        {"2400 baud, the terminal answers", 0.24, false, true, 0, 40, 33},
        {"9600 baud, the terminal answers", 0.96, false, true, 0, 200, 33},
        {"2400 baud, the system tells", 0.24, true, false, 0, 40, 33},
        {"9600 baud, both tell", 0.96, true, true, 0, 200, 33},
        {"2400 baud after a fast start", 0.24, false, true, 0, 200, 33, 400},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        const Session run = Simulate(line);
        ASSERT_FALSE(run.updates.empty());
        // The last update shows the last key, and it goes as soon as the line has taken the
        // update before it: the screen is never more than one picture behind.
        EXPECT_EQ(run.updates.back().shows, line.keys);
        EXPECT_LT(run.updates.size(), static_cast<std::size_t>(line.keys) / 3);
        int largest = 0;  // steps in one update
        for (std::size_t k = 0; k < run.updates.size(); ++k) {
            const Sent& sent = run.updates[k];
            if (line.queueTold) {
                EXPECT_LE(sent.queuedBefore, SmallQueue) << k;
            } else if (k > 0) {
                EXPECT_FALSE(sent.answerOwedBefore) << k;
            }
            largest = std::max(largest, sent.shows - (k > 0 ? run.updates[k - 1].shows : 0));
        }
        // After the last key: at most the update in flight and the last one go over the line.
        EXPECT_LE(static_cast<double>(run.drainedAt - run.lastKeyAt),
                  2.0 * static_cast<double>(UpdateBytes(largest)) / line.bytesPerMs + 10);
    }
}

// Where the line keeps up, every key gets its own update, as it comes; so it does where nothing
// tells what the terminal has taken, once the first request has gone unanswered for a second.
// A line whose answers come back at once is asked once a kilobyte or twice a second, not with
// every update.
TEST(Pacing, SendsEveryUpdateWhereNothingTellsOrTheLineKeepsUp) {
    struct Case {
        Line line;
        int held;  // keys that got no update of their own while the first answer was waited for
        int requests;
    };
    static constexpr Case cases[] = {
        {{"2400 baud, nothing tells", 0.24, false, false, 0, 40, 33}, AnswerGraceMs / 33 - 1, 2},
        {{"a fast line, the terminal answers", 1000, false, true, 0, 40, 33}, 0, 4},
        {{"38400 baud, both tell", 3.84, true, true, 0, 40, 33}, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.name);
        const Session run = Simulate(c.line);
        ASSERT_EQ(run.updates.size(), static_cast<std::size_t>(c.line.keys - c.held));
        for (std::size_t k = c.held > 0 ? 2 : 0; k < run.updates.size(); ++k) {
            const Sent& sent = run.updates[k];
            EXPECT_EQ(sent.shows, static_cast<int>(k) + 1 + c.held);
            EXPECT_EQ(sent.at, sent.shows * c.line.keyGap);
        }
        EXPECT_EQ(std::count_if(run.updates.begin(), run.updates.end(),
                                [](const Sent& sent) { return sent.asked; }),
                  c.requests);
    }
}

// A terminal that answered and then stops (a lost answer, another program on the line) holds
// the updates back for a little more than twice its usual answer, five seconds at least on a
// slow line, then no more.
TEST(Pacing, StopsWaitingForATerminalThatNoLongerAnswers) {
    const Line line = {"9600 baud, no answer after 1 s", 0.96, false, true, 1000, 300, 33};
    const Session run = Simulate(line);
    ASSERT_FALSE(run.updates.empty());
    EXPECT_EQ(run.updates.back().shows, line.keys);
    long longestGap = 0;
    for (std::size_t k = 1; k < run.updates.size(); ++k) {
        longestGap = std::max(longestGap, run.updates[k].at - run.updates[k - 1].at);
    }
    EXPECT_LE(longestGap, SlowLineAnswerMs);
    // Once given up, the terminal is not waited for: the last keys get updates of their own.
    EXPECT_EQ(run.updates.end()[-2].shows, line.keys - 1);
}

// One answer lost on a line whose answers take their time from its distance, not its bytes:
// drawing stops for a second or two, however large the update before the lost answer was.
// On a slow line the wait follows the bytes, and an answer that is only slow is not given up.
TEST(Pacing, ALostAnswerCostsASecondOrTwoOnAFarLine) {
    struct Case {
        Line line;
        long longestGap;  // between two updates, at most
    };
    static constexpr Case cases[] = {
        {{"300 ms away, the 5th answer lost", 1000, false, true, 0, 200, 33, 0, 300, 4}, 2000},
        {{"50 ms away, the 2nd answer lost", 1000, false, true, 0, 200, 33, 0, 50, 1}, 1200},
        {{"300 ms away, nothing lost", 1000, false, true, 0, 200, 33, 0, 300}, 700},
        {{"2400 baud and 300 ms away", 0.24, false, true, 0, 60, 33, 0, 300}, 60'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.name);
        const Session run = Simulate(c.line);
        ASSERT_FALSE(run.updates.empty());
        EXPECT_EQ(run.updates.back().shows, c.line.keys);
        long longestGap = 0;
        for (std::size_t k = 1; k < run.updates.size(); ++k) {
            longestGap = std::max(longestGap, run.updates[k].at - run.updates[k - 1].at);
        }
        EXPECT_LE(longestGap, c.longestGap);
    }
}

// The wait for an answer: the round trip is the quickest answer remembered, a byte costs the
// most any answer showed beyond it and its jitter (20 ms and half the round trip), over 64
// bytes at least; twice what that gives and 500 ms, within 1 s and 60 s.
TEST(Pacing, WaitsForAnAnswerByTheRoundTripAndTheBytes) {
    struct Answered {
        std::size_t bytes;
        long ms;
    };
    struct Case {
        const char* name;
        std::vector<Answered> answers;
        std::size_t owed;
        int wait;
    };
    const Case cases[] = {
        {"far but fast: 300 ms whatever the size", {{100, 300}, {3000, 300}}, 4000, 1100},
        {"a far line's jitter is no byte cost", {{100, 300}, {100, 450}}, 4000, 1100},
        {"one answer: all of it round trip", {{1000, 500}}, 4000, 1500},
        {"a slow line: 1 ms a byte", {{100, 150}, {2000, 2050}}, 4000, 8020},
        {"fast, then 2400 baud", {{100, 1}, {100, 1}, {100, 417}}, 1840, 15074},
        {"a line beside it", {{100, 1}, {3000, 2}}, 4000, 1000},
        {"never past a minute", {{100, 10}, {1000, 10'000}}, 100'000, 60'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPacing();
        long now = 0;
        for (const Answered& answer : c.answers) {
            NoteUpdateSent(answer.bytes, true, now);
            now += answer.ms;
            NoteStatusAnswer(now);
            now += 1000;
        }
        NoteUpdateSent(c.owed, true, now);
        EXPECT_EQ(PacingWaitMs(0, 0, now), c.wait);
        EXPECT_FALSE(UpdateMayGo(0, now + c.wait - 1));
        EXPECT_TRUE(UpdateMayGo(0, now + c.wait));
    }
}

// The key wait ends in time to look at the queue again, or to give the answer up; while the
// system still holds bytes, the answer's wait starts after them.
TEST(Pacing, WaitsNoLongerThanTheQueueOrTheAnswerNeeds) {
    ResetPacing();
    EXPECT_TRUE(UpdateMayGo(-1, 0));
    EXPECT_FALSE(UpdateMayGo(SmallQueue + 960, 0));
    EXPECT_EQ(PacingWaitMs(SmallQueue + 960, 960, 0), 1000);
    EXPECT_EQ(PacingWaitMs(SmallQueue + 96, 960, 0), 100);
    EXPECT_EQ(PacingWaitMs(SmallQueue + 96, 0, 0), 100);
    ResetPacing();
    NoteUpdateSent(1000, true, 0);
    EXPECT_FALSE(UpdateMayGo(0, 1));  // not yet known to answer: waited for, a second at most
    EXPECT_EQ(PacingWaitMs(0, 0, 1), AnswerGraceMs - 1);
    EXPECT_FALSE(UpdateMayGo(SmallQueue + 10, 900));  // still on its way at 900 ms
    EXPECT_FALSE(UpdateMayGo(0, 1899));
    EXPECT_TRUE(UpdateMayGo(0, 1900));
}

// What the ways out read: the owed answer from a terminal that answers, and one given up from
// it for as long again as it was waited for, as it may be only late; a lone ESC waits for the
// rest of either.
TEST(Pacing, CountsTheAnswersStillToCome) {
    ResetPacing();
    EXPECT_EQ(AnswersAwaited(0), 0);
    EXPECT_EQ(AnswerEscapeWaitMs(0), 0);
    NoteUpdateSent(100, true, 0);
    EXPECT_EQ(AnswersAwaited(1), 1);  // not yet known: it may answer
    EXPECT_EQ(AnswerEscapeWaitMs(1), EscapeAnswerUnknownMs);
    NoteStatusAnswer(300);
    EXPECT_EQ(RoundTripMs(), 300);
    EXPECT_EQ(AnswersAwaited(300), 0);
    NoteUpdateSent(100, true, 1000);
    EXPECT_EQ(AnswerEscapeWaitMs(1000), 600);
    EXPECT_FALSE(UpdateMayGo(0, 1000 + 1099));
    ASSERT_TRUE(UpdateMayGo(0, 1000 + 1100));  // given up for lost after 2 x 300 + 500 ms
    EXPECT_EQ(AnswersAwaited(2100), 1);        // it may still come
    ASSERT_TRUE(StatusRequestWanted(2100));
    NoteUpdateSent(100, true, 2100);
    EXPECT_EQ(AnswersAwaited(2101), 2);
    EXPECT_EQ(AnswersAwaited(2100 + 1100), 1);  // no longer only late
    NoteStatusAnswer(2200);
    EXPECT_EQ(AnswersAwaited(2201), 1);
    NoteStatusAnswer(2300);  // with none owed: the late one
    EXPECT_EQ(AnswersAwaited(2301), 0);

    ResetPacing();  // a round trip of 100 ms: an ESC waits the floor
    NoteUpdateSent(100, true, 0);
    NoteStatusAnswer(100);
    NoteUpdateSent(100, true, 200);
    EXPECT_EQ(AnswerEscapeWaitMs(200), EscapeAnswerFloorMs);

    ResetPacing();  // a terminal that never answered is not waited for once given up
    NoteUpdateSent(100, true, 0);
    ASSERT_TRUE(UpdateMayGo(0, AnswerGraceMs));
    EXPECT_EQ(AnswersAwaited(AnswerGraceMs), 0);
    NoteUpdateSent(100, true, AnswerGraceMs);
    EXPECT_EQ(AnswersAwaited(AnswerGraceMs + 1), 0);
}

}  // namespace
}  // namespace platform
