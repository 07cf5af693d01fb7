// platform/terminal/pacing.cpp: the state of the status requests and the rule built on it.
#include "platform/terminal/pacing.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

constexpr int QueueCheckMs = 100;  // how often a queue is looked at when its speed is unknown
constexpr int QueueCheckCapMs = 1000;

struct AnswerSample {
    long ms = 0;            // from the request to its answer
    std::size_t bytes = 0;  // sent before the request, since the answer before
};

struct PacingState {
    bool answering = false;     // the terminal has answered since the reset, or since a give-up
    bool answeredOnce = false;  // it has answered since the reset
    bool gaveUp = false;        // a request went unanswered: not waited for till an answer comes
    bool answerOwed = false;    // a request is out, not yet answered
    long askedAt = 0;           // when the last request went
    long queuedAt = 0;          // when the system last held bytes for the terminal
    bool late = false;          // a request given up for lost may still be answered, till lateUntil
    long lateUntil = 0;
    std::size_t unanswered = 0;  // bytes sent since the last answer
    std::size_t owedBytes = 0;   // of those, the ones the owed answer comes after
    long answerMs = 0;           // what the last answer took
    std::array<AnswerSample, AnswerSamples> samples{};  // the last answers, a ring
    int sampleCount = 0;
    int nextSample = 0;
};
PacingState pacing;

long QuickestAnswer() {
    long quickest = 0;
    for (int k = 0; k < pacing.sampleCount; ++k) {
        const long ms = pacing.samples[static_cast<std::size_t>(k)].ms;
        if (k == 0 || ms < quickest) quickest = ms;
    }
    return quickest;
}

// The ms a byte costs beyond the round trip: the most any remembered answer showed, once an
// allowance for the jitter of a round trip is taken off (a far line's answers vary with the
// distance, not with the bytes).
double ByteCost(long roundTrip) {
    double cost = 0;
    const long allowance = JitterFloorMs + roundTrip / 2;
    for (int k = 0; k < pacing.sampleCount; ++k) {
        const AnswerSample& sample = pacing.samples[static_cast<std::size_t>(k)];
        const auto bytes = static_cast<double>(std::max<std::size_t>(sample.bytes, CostBytes));
        const long beyond = sample.ms - roundTrip - allowance;
        if (beyond > 0) cost = std::max(cost, static_cast<double>(beyond) / bytes);
    }
    return cost;
}

// How long the owed answer is waited for from when it could first come: a second for a
// terminal not known to answer; for one that answers, twice the round trip and the time its
// bytes take, and the jitter allowance.
long AnswerWait() {
    if (!pacing.answering) return AnswerGraceMs;
    const long roundTrip = QuickestAnswer();
    const double cost = ByteCost(roundTrip);
    const double expected =
        static_cast<double>(roundTrip) + static_cast<double>(pacing.owedBytes) * cost;
    // A line whose bytes cost time may have slowed down since its last answers, and an answer
    // given up too soon lets updates pile up on it: it gets the longer floor.
    const long floor = cost >= SlowByteCost ? SlowLineAnswerMs : LostAnswerMs;
    return std::clamp(static_cast<long>(2 * expected) + AnswerJitterMs, floor,
                      static_cast<long>(AnswerWaitCapMs));
}

// When the owed answer is given up for lost. While the system still holds bytes for the
// terminal (a serial line), the request may not even have left: the wait starts after them.
long AnswerDeadline() { return std::max(pacing.askedAt, pacing.queuedAt) + AnswerWait(); }

void AddSample(long ms, std::size_t bytes) {
    pacing.samples[static_cast<std::size_t>(pacing.nextSample)] = {ms, bytes};
    pacing.nextSample = (pacing.nextSample + 1) % AnswerSamples;
    pacing.sampleCount = std::min(pacing.sampleCount + 1, AnswerSamples);
    pacing.unanswered -= std::min(bytes, pacing.unanswered);
}

bool QueueFull(int queued) { return queued > SmallQueue; }

}  // namespace

void ResetPacing() { pacing = {}; }

void NoteUpdateSent(std::size_t bytes, bool asked, long nowMs) {
    pacing.unanswered += bytes;
    if (!asked) return;
    pacing.answerOwed = true;
    pacing.askedAt = nowMs;
    pacing.owedBytes = pacing.unanswered;
}

void NoteStatusAnswer(long nowMs) {
    if (!pacing.answerOwed) {  // a late answer to a request already given up
        pacing.late = false;
        return;
    }
    // An answer to the request given up, if it comes, comes first and is taken for this one's:
    // the one still to come is waited for on the way out as the late one.
    pacing.answering = true;
    pacing.answeredOnce = true;
    pacing.answerOwed = false;
    pacing.answerMs = nowMs - pacing.askedAt;
    AddSample(pacing.answerMs, pacing.owedBytes);
}

bool StatusRequestWanted(long nowMs) {
    if (pacing.answerOwed) return false;
    if (!pacing.answering || pacing.answerMs > FastAnswerMs) return true;
    return nowMs - pacing.askedAt >= RecheckMs || pacing.unanswered >= RecheckBytes;
}

// A terminal that answers, or one not yet known not to, is waited for.
bool AnswerExpected() { return pacing.answerOwed && (pacing.answering || !pacing.gaveUp); }

int AnswersAwaited(long nowMs) {
    const bool owed = pacing.answerOwed && (pacing.answeredOnce || !pacing.gaveUp);
    return (owed ? 1 : 0) + (pacing.late && nowMs < pacing.lateUntil ? 1 : 0);
}

int AnswerEscapeWaitMs(long nowMs) {
    if (AnswersAwaited(nowMs) == 0) return 0;
    if (pacing.sampleCount == 0) return EscapeAnswerUnknownMs;
    return static_cast<int>(std::max<long>(2 * QuickestAnswer(), EscapeAnswerFloorMs));
}

int RoundTripMs() { return static_cast<int>(QuickestAnswer()); }

bool UpdateMayGo(int queued, long nowMs) {
    if (queued > 0) pacing.queuedAt = nowMs;
    if (QueueFull(queued)) return false;
    if (!AnswerExpected()) return true;
    if (nowMs < AnswerDeadline()) return false;
    // Lost, or the terminal does not answer: it is not waited for until it answers. From one
    // that answered before, the answer may yet come, and the way out still reads it.
    if (pacing.answering) {
        pacing.late = true;
        pacing.lateUntil = nowMs + AnswerWait();
    }
    pacing.answerOwed = false;
    pacing.answering = false;
    pacing.gaveUp = true;
    return true;
}

int PacingWaitMs(int queued, int bytesPerSecond, long nowMs) {
    long wait = AnswerWaitCapMs;
    if (QueueFull(queued)) {
        const long drain =
            bytesPerSecond > 0
                ? (static_cast<long>(queued - SmallQueue) * 1000 + bytesPerSecond - 1) /
                      bytesPerSecond
                : QueueCheckMs;
        wait = std::min<long>(drain, QueueCheckCapMs);
    }
    if (AnswerExpected()) wait = std::min(wait, AnswerDeadline() - nowMs);
    return static_cast<int>(std::max<long>(wait, 1));
}

}  // namespace platform
