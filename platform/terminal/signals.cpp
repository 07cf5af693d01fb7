// platform/terminal/signals.cpp: the signal handlers, the state they read and write, and the
// calls they make.
//
// Everything in this file is async-signal-safe, as it runs inside handlers, or sets what they
// read: sig_atomic_t stores, fcntl, write, read, poll, clock_gettime, tcflush, tcsetattr,
// pipe2, sigaction, sigprocmask, raise, _exit and nothing else.
//
// Handlers only record what happened and wake the key wait through a pipe, except those that
// end (or stop) the program: they hand the terminal back first. Every signal whose default ends
// the program is one of those, so none leaves the terminal raw; each handler runs with every
// other signal blocked, and the main path's own end blocks them too, so the end is never cut
// in two. A handler never waits for the terminal to take output: the restore string is written
// without blocking, and a terminal that takes nothing more (a pty nobody reads, a stalled ssh
// link) has its queued output dropped for it. It waits only for the answers the terminal owes
// to status requests, as long as the normal end would (a second, a quarter of one from a
// terminal that has never answered): read in raw mode, they would otherwise reach the shell as
// typed text. The modes are restored whatever the terminal does.
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/terminal/present.h"

namespace platform {

namespace {

// The flags are sig_atomic_t; the rest is set before any handler that reads it is installed,
// or before the terminal is opened, and only the main path changes it, with signals blocked on
// the way out.
struct SignalShared {
    int fd = -1;             // /dev/tty, once opened: handlers write and restore modes here
    int flags = 0;           // its status flags as opened, blocking: a resume puts them back
    termios userModes{};     // the user's modes, restored on every way out
    termios quietModes{};    // before the take-over: the user's, without echo or editing
    bool takenOver = false;  // after the take-over a resume is the key loop's to finish
    int wakeWrite = -1;      // the pipe's end a handler writes to, waking the key wait
    volatile sig_atomic_t modesOwed = 0;          // the user's modes are still to be restored
    volatile sig_atomic_t restoreStringOwed = 0;  // the restore string is still to be written
    volatile sig_atomic_t resizePending = 0;      // SIGWINCH came: read the size again
    volatile sig_atomic_t resumePending = 0;      // SIGCONT came: take the terminal again
    volatile sig_atomic_t breakLive = 0;          // a load is under way: a break ends it, 255
    volatile sig_atomic_t breakDisabled = 0;      // a break ends the program only during a load
    volatile sig_atomic_t fileOperation = 0;      // a file is being opened or read right now
    volatile sig_atomic_t answersOwed = 0;        // answers to status requests still to come
    volatile sig_atomic_t answerHeld = 0;         // bytes of the next one read already
    volatile sig_atomic_t answerWaitMs = 0;       // how long a way out reads them, at most
};
SignalShared shared;

// Signals whose default ends the program, besides those with handlers of their own.
constexpr int FatalSignals[] = {
    SIGTERM,   SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Never blocks: when the terminal takes not all of it, what is queued for it is dropped and
// the restore string goes in its place.
void WriteRestoreString() {
    fcntl(shared.fd, F_SETFL, shared.flags | O_NONBLOCK);
    const auto size = static_cast<ssize_t>(RestoreSequence.size());
    if (write(shared.fd, RestoreSequence.data(), RestoreSequence.size()) != size) {
        tcflush(shared.fd, TCOFLUSH);
        [[maybe_unused]] const ssize_t ignored =
            write(shared.fd, RestoreSequence.data(), RestoreSequence.size());
    }
}

long MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The answer's bytes matched so far, after byte: ESC [, then 0 or 3, then n; 4 once whole.
// An ESC always begins one anew.
int MatchAnswer(int matched, std::uint8_t byte) {
    constexpr std::uint8_t Esc = 0x1b;
    const bool next = (matched == 1 && byte == '[') ||
                      (matched == 2 && (byte == '0' || byte == '3')) ||
                      (matched == 3 && byte == 'n');
    if (next) return matched + 1;
    return byte == Esc ? 1 : 0;
}

// Reads the owed answers a byte at a time, so that keys typed after them stay for the shell,
// until they have all come or the normal end's wait for them is over.
void ReadOwedAnswers() {
    int owed = shared.answersOwed;
    if (shared.fd < 0 || owed <= 0) return;
    int matched = shared.answerHeld;
    const long deadline = MonotonicMs() + shared.answerWaitMs;
    while (owed > 0) {
        const long left = deadline - MonotonicMs();
        if (left <= 0) break;
        pollfd ready = {shared.fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0 || !(ready.revents & POLLIN)) break;
        std::uint8_t byte = 0;
        const ssize_t count = read(shared.fd, &byte, 1);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count != 1) break;
        matched = MatchAnswer(matched, byte);
        if (matched == 4) {
            --owed;
            matched = 0;
        }
    }
    shared.answersOwed = 0;
    shared.answerHeld = 0;
}

void RestoreUserModes() {
    if (shared.modesOwed) {
        tcsetattr(shared.fd, TCSANOW, &shared.userModes);
        shared.modesOwed = 0;
    }
}

void WriteRestoreStringIfOwed() {
    if (shared.restoreStringOwed) {
        WriteRestoreString();
        shared.restoreStringOwed = 0;
    }
}

// A handler's way out: the restore string, the owed answers read while the modes are still
// raw, then the user's modes.
void GiveBackAfterAnswers() {
    const int savedErrno = errno;
    WriteRestoreStringIfOwed();
    ReadOwedAnswers();
    RestoreUserModes();
    errno = savedErrno;
}

void Wake() {
    if (shared.wakeWrite < 0) return;
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t ignored = write(shared.wakeWrite, "", 1);
    errno = savedErrno;
}

void OnBreak(int) {
    // With the break key on, and always while a load is under way, a break ends the program
    // at once, without a message. Otherwise it does nothing.
    if (!shared.breakDisabled || shared.fileOperation || shared.breakLive) {
        GiveBackAfterAnswers();
        _exit(255);
    }
}

void OnHangup(int) {
    GiveBackTerminal();
    _exit(255);
}

// Every other signal that would end the program: hand the terminal back, then die by the same
// signal, so the exit status tells which (the handler was reset to the default on entry).
void OnFatal(int signal) {
    GiveBackAfterAnswers();
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
    (void)raise(signal);
}

// Each handler runs with every other signal blocked.
void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void OnStop(int) {
    const int savedErrno = errno;
    GiveBackAfterAnswers();
    // Stop as the default would, then pick up again when continued.
    Install(SIGTSTP, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    (void)raise(SIGTSTP);
    // cppcheck-suppress unreachableCode ; raise returns once SIGCONT continues the process
    Install(SIGTSTP, OnStop, SA_RESTART);
    // The restore may have left the terminal's descriptor non-blocking; the key loop takes the
    // terminal again, and until then the modes are the quiet ones of before the take-over.
    fcntl(shared.fd, F_SETFL, shared.flags);
    if (!shared.takenOver) {
        shared.modesOwed = 1;
        tcsetattr(shared.fd, TCSANOW, &shared.quietModes);
    }
    shared.resumePending = 1;
    Wake();
    errno = savedErrno;
}

// Also after a SIGSTOP, which no handler sees.
void OnContinue(int) {
    shared.resumePending = 1;
    Wake();
}

void OnResize(int) {
    shared.resizePending = 1;
    Wake();
}

}  // namespace

int InstallSignalHandlers() {
    int pipeEnds[2];
    int wakeRead = -1;
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead = pipeEnds[0];
        shared.wakeWrite = pipeEnds[1];
    }
    Install(SIGINT, OnBreak, SA_RESTART);
    Install(SIGHUP, OnHangup, 0);
    for (const int signal : FatalSignals) Install(signal, OnFatal, SA_RESETHAND);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        Install(signal, OnFatal, SA_RESETHAND);
    }
    Install(SIGPIPE, SIG_IGN, 0);  // a closed standard output must not kill us before the restore
    Install(SIGTSTP, OnStop, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
    Install(SIGWINCH, OnResize, SA_RESTART);
    return wakeRead;
}

void NameHandedTerminal(int fd, int flags, const termios& userModes, const termios& quietModes) {
    shared.userModes = userModes;
    shared.quietModes = quietModes;
    shared.flags = flags;
    shared.fd = fd;
}

void NoteTakenOver() { shared.takenOver = true; }

void OweUserModes() { shared.modesOwed = 1; }
void OweRestoreString() { shared.restoreStringOwed = 1; }
bool IsRestoreStringOwed() { return shared.restoreStringOwed != 0; }
void NoteRestoreStringSent() { shared.restoreStringOwed = 0; }

void GiveBackTerminal() {
    WriteRestoreStringIfOwed();
    RestoreUserModes();
}

void BlockSignals() {
    sigset_t all;
    sigfillset(&all);
    (void)sigprocmask(SIG_BLOCK, &all, nullptr);
}

bool TakeResume() {
    if (!shared.resumePending) return false;
    shared.resumePending = 0;
    return true;
}

bool TakeResize() {
    if (!shared.resizePending) return false;
    shared.resizePending = 0;
    return true;
}

void NoteAnswersOwed(int count, int heldBytes, int waitMs) {
    shared.answerWaitMs = waitMs;
    shared.answerHeld = heldBytes;
    shared.answersOwed = count;
}

void SetBreakLive(bool live) { shared.breakLive = live ? 1 : 0; }
bool IsBreakLive() { return shared.breakLive != 0; }
void SetFileOperation(bool underWay) { shared.fileOperation = underWay ? 1 : 0; }
void TurnBreakKeyOff() { shared.breakDisabled = 1; }

}  // namespace platform
