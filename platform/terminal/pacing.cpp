// platform/terminal/pacing.cpp: the state of the status requests and the rule built on it.
#include "platform/terminal/pacing.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int QueueCheckMs = 100;  // how often a queue is looked at when its speed is unknown
constexpr int QueueCheckCapMs = 1000;

struct PacingState {
    bool answering = false;      // the terminal has answered since the reset
    bool gaveUp = false;         // a request went unanswered: not waited for till an answer comes
    bool answerOwed = false;     // a request is out, not yet answered
    long askedAt = 0;            // when the last request went
    std::size_t unanswered = 0;  // bytes sent since the last answer
    std::size_t owedBytes = 0;   // of those, the ones the owed answer comes after
    long answerMs = 0;           // what the last answer took, for lastBytes
    std::size_t lastBytes = 0;
};
PacingState pacing;

// When the owed answer is given up for lost: a second for a terminal not known to answer; for
// one that answers, three times what its last answer would take for these bytes, and never
// before LostAnswerMs, so that a line that slowed down is not taken for one that stopped.
long AnswerDeadline() {
    if (!pacing.answering) return pacing.askedAt + AnswerGraceMs;
    const double expected = static_cast<double>(pacing.answerMs) *
                            static_cast<double>(pacing.owedBytes) /
                            static_cast<double>(pacing.lastBytes);
    const long wait = std::clamp(static_cast<long>(3 * expected), static_cast<long>(LostAnswerMs),
                                 static_cast<long>(AnswerWaitCapMs));
    return pacing.askedAt + wait;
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
    if (!pacing.answerOwed) return;  // a late answer to a request already given up
    pacing.answering = true;
    pacing.answerOwed = false;
    pacing.answerMs = nowMs - pacing.askedAt;
    pacing.lastBytes = std::max<std::size_t>(pacing.owedBytes, 1);
    pacing.unanswered -= pacing.owedBytes;
}

bool StatusRequestWanted(long nowMs) {
    if (pacing.answerOwed) return false;
    if (!pacing.answering || pacing.answerMs > FastAnswerMs) return true;
    return nowMs - pacing.askedAt >= RecheckMs || pacing.unanswered >= RecheckBytes;
}

// A terminal that answers, or one not yet known not to, is waited for.
bool AnswerExpected() { return pacing.answerOwed && (pacing.answering || !pacing.gaveUp); }

bool UpdateMayGo(int queued, long nowMs) {
    if (QueueFull(queued)) return false;
    if (!AnswerExpected()) return true;
    if (nowMs < AnswerDeadline()) return false;
    // Lost, or the terminal does not answer: it is not waited for until it answers.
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
