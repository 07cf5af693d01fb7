// platform/terminal/pacing.h: when the next update may go to the terminal. On a slow line a
// held key would queue one picture a key, each drawn long after the key; instead an update
// waits while the terminal has not taken the last one, and then goes out as one picture of the
// screen as it is by then. Keys are never held back: they act on the screen at once, only the
// sending of pictures is merged.
//
// Two things tell what the terminal has not taken. The system's output queue for it (TIOCOUTQ)
// on a serial line; a pty says 0 there whatever is queued. And the terminal itself: a status
// request (CSI 5n) sent after an update is answered (CSI 0n) once the terminal has taken
// everything before it, by xterm, VTE, tmux, GNU screen, the Linux console and the others.
// A terminal is waited for a second at most until it has answered once. Once it has, an answer
// is expected within the line's round trip (the quickest of its last answers) and the time its
// bytes take (the most a byte cost in those answers), and waited for twice that and half a
// second more, a second at least, five on a line whose bytes cost time: a lost answer on a line
// far away but fast costs a second or two of drawing, on a slow one the time its updates take. One
// that leaves a request unanswered so long is not waited for again until it answers. A line whose
// answers come back at once is asked only twice a second, or once a kilobyte. Where neither tells,
// every update goes out at once.
//
// No I/O and no clock: tty reads the queue, the keys and the time, and passes them in.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Bytes the system may still hold for the terminal while an update goes out: about a scroll.
constexpr int SmallQueue = 128;

// The status request, and how long an answer may take before it is given up for lost: from a
// terminal not known to answer, AnswerGraceMs; from one that answers, twice what its round
// trip and bytes lead to expect, and AnswerJitterMs, at least LostAnswerMs (SlowLineAnswerMs on
// a slow line) and at most AnswerWaitCapMs. AnswerSamples answers are remembered for it; a byte's
// cost is what an answer took beyond the round trip and its jitter, over at least CostBytes, so
// that the jitter of a small update's answer is not taken for a slow line.
constexpr std::string_view StatusRequest = "\x1b[5n";
constexpr int AnswerGraceMs = 1000;
constexpr int AnswerJitterMs = 500;
constexpr int LostAnswerMs = 1000;
// A line whose answers showed a byte to cost SlowByteCost ms or more (under 20 kB a second)
// may slow down further while an answer is on its way: it is waited for SlowLineAnswerMs at
// least.
constexpr double SlowByteCost = 0.05;
constexpr long SlowLineAnswerMs = 5000;
constexpr int AnswerWaitCapMs = 60'000;
constexpr int AnswerSamples = 8;
constexpr int CostBytes = 64;
constexpr int JitterFloorMs = 20;  // and half the round trip: what an answer may vary by
// While an answer is owed, a lone ESC may be its first byte: it waits twice the round trip for
// the rest, at least EscapeAnswerFloorMs, and EscapeAnswerUnknownMs before the first answer
// (the decoder's cap bounds it above).
constexpr int EscapeAnswerFloorMs = 250;
constexpr int EscapeAnswerUnknownMs = 500;
// A line whose last answer came back within FastAnswerMs keeps up: it is asked again only once
// RecheckMs have passed or RecheckBytes gone out since, not with every update.
constexpr int FastAnswerMs = 10;
constexpr int RecheckMs = 500;
constexpr std::size_t RecheckBytes = 1024;

// Nothing owed, the terminal's answers not known: at take-over, and on a resume (answers owed
// then went to whoever had the terminal).
void ResetPacing();

// An update of `bytes` went out at nowMs; asked: the status request went with it.
void NoteUpdateSent(std::size_t bytes, bool asked, long nowMs);

// The terminal answered a status request.
void NoteStatusAnswer(long nowMs);

// Whether the next update is to end in the status request: when none is owed, and the line is
// not known to keep up.
bool StatusRequestWanted(long nowMs);

// An answer is owed by a terminal that answers, or may: updates wait for it.
bool AnswerExpected();

// The answers that may still come, 0 to 2: the owed one from a terminal that answers or may,
// and one given up for lost from a terminal that answered, for as long again as it was waited
// for, as it may be only late. Every way out reads them, within its
// bounded wait, as they would otherwise reach the shell as typed text.
int AnswersAwaited(long nowMs);

// How long a lone ESC waits for the rest of an answer now: 0 when none is awaited.
int AnswerEscapeWaitMs(long nowMs);

// The quickest of the answers remembered, in ms; 0 before any.
int RoundTripMs();

// Whether an update may go out now. queued: the bytes the system holds for the terminal, or
// -1 where it does not tell.
bool UpdateMayGo(int queued, long nowMs);

// After UpdateMayGo said no: how long the key wait may last before it is asked again (the
// queue's drain at bytesPerSecond, 0 when unknown; the time an answer is given up), at least
// 1 ms. An answer or a key ends the wait sooner.
int PacingWaitMs(int queued, int bytesPerSecond, long nowMs);

}  // namespace platform
