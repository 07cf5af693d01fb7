// platform/tty.cpp: the controlling terminal: raw mode in and out, one write() per update,
// poll() with the key decoder's timeout, and the signals.
//
// Signal handlers only record what happened and wake the key wait through a pipe, except
// those that end (or stop) the program: they hand the terminal back with async-signal-safe
// calls first.
#include "platform/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/key_decode.h"
#include "platform/keyboard.h"
#include "platform/present.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/text_file.h"

namespace platform {

namespace {
int ttyFd = -1;
termios savedModes;
termios rawModes;
bool signalsReady = false;
bool lost = false;      // the terminal hung up or failed: nothing more is written to it
bool released = false;  // handed back for good

// What the terminal is owed on the way out; handlers read and clear these too.
volatile sig_atomic_t modesOwed = 0;
volatile sig_atomic_t restoreStringOwed = 0;

volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t resumePending = 0;
int wakeRead = -1;
int wakeWrite = -1;

KeyDecoder decoder;
std::array<std::uint8_t, 4096> input;
std::size_t inputNext = 0;
std::size_t inputEnd = 0;
long silenceMark = 0;  // when the decoder was last told about time: bytes read, or a silence

// What goes out with the next update besides the cells: the take-over sequence after a
// take-over or a resume, and once, before the first paint, the push of the user's rows into
// the scrollback.
bool takeOverOwed = false;
bool scrollbackPushOwed = false;
int terminalRows = 0;  // as the terminal last reported them; 0 when it did not
std::array<char, MaxUpdateBytes + MaxScrollbackPushBytes + 64> update;

long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Async-signal-safe: write, tcsetattr and nothing else.
void GiveBackModes() {
    if (restoreStringOwed) {
        restoreStringOwed = 0;
        [[maybe_unused]] const ssize_t ignored =
            write(ttyFd, RestoreSequence.data(), RestoreSequence.size());
    }
    if (modesOwed) {
        modesOwed = 0;
        tcsetattr(ttyFd, TCSANOW, &savedModes);
    }
}

void Wake() {
    if (wakeWrite < 0) return;
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t ignored = write(wakeWrite, "", 1);
    errno = savedErrno;
}

void OnBreak(int) {
    // With the break key on, and always while a file is opened or read, a break ends the
    // program at once, without a message. Otherwise it does nothing.
    if (!IsBreakKeyDisabled() || InFileOperation()) {
        GiveBackModes();
        _exit(255);
    }
}

void OnHangup(int) {
    GiveBackModes();
    _exit(255);
}

// TERM, QUIT and the crash signals: hand the terminal back, then die by the same signal
// (the handler was reset to the default on entry).
void OnFatal(int signal) {
    GiveBackModes();
    (void)raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void OnStop(int) {
    const int savedErrno = errno;
    GiveBackModes();
    // Stop as the default would, then pick up again when continued.
    Install(SIGTSTP, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    (void)raise(SIGTSTP);
    // cppcheck-suppress unreachableCode ; raise returns once SIGCONT continues the process
    Install(SIGTSTP, OnStop, SA_RESTART);
    resumePending = 1;
    Wake();
    errno = savedErrno;
}

// Also after a SIGSTOP, which no handler sees.
void OnContinue(int) {
    resumePending = 1;
    Wake();
}

void OnResize(int) {
    resizePending = 1;
    Wake();
}

[[noreturn]] void LoseTerminal() {
    lost = true;
    RestoreTerminal();
    ExitProgram(255);
}

void WriteTerminal(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(ttyFd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) LoseTerminal();
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void ReadSize() {
    winsize size;
    std::memset(&size, 0, sizeof size);
    if (ioctl(ttyFd, TIOCGWINSZ, &size) != 0) size.ws_col = size.ws_row = 0;
    terminalRows = size.ws_col > 0 ? size.ws_row : 0;
    SetTerminalSize(size.ws_col, size.ws_row);
    ForgetTerminal();
}

void EnterRawMode() {
    modesOwed = 1;
    // TCSANOW: keys typed before the program was ready stay in the queue.
    if (tcsetattr(ttyFd, TCSANOW, &rawModes) != 0) LoseTerminal();
    restoreStringOwed = 1;
    takeOverOwed = true;
}

void TakeOver() {
    if (ttyFd >= 0) return;
    StartPlatform();
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) ErrorStop(152, {Service::Terminal, errno});
    if (tcgetattr(fd, &savedModes) != 0) {
        const int systemError = errno;
        close(fd);
        ErrorStop(152, {Service::Terminal, systemError});
    }
    ttyFd = fd;
    rawModes = savedModes;
    cfmakeraw(&rawModes);  // no echo, no line editing, no signals from keys, no CR/NL changes
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;
    EnterRawMode();
    // TERM says only what the terminal can show; the colours themselves are fixed.
    const char* term = std::getenv("TERM");
    SetColourRange(ChooseColourRange(term != nullptr ? term : ""));
    ReadSize();
    scrollbackPushOwed = true;
    silenceMark = NowMs();
}

void TakePendingEvents() {
    if (resumePending) {
        resumePending = 0;
        EnterRawMode();
        resizePending = 1;
    }
    if (resizePending) {
        resizePending = 0;
        ReadSize();
    }
}

bool InputWaiting() {
    pollfd ready = {ttyFd, POLLIN, 0};
    return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

int CopyKeys(const DecodedKeys& keys, std::uint8_t* codes, int capacity) {
    const int count = std::min(keys.count, capacity);
    std::copy_n(keys.bytes.data(), count, codes);
    return count;
}

void DrainWakePipe() {
    char sink[64];
    while (read(wakeRead, sink, sizeof sink) > 0) {
    }
}
}  // namespace

void StartPlatform() {
    if (signalsReady) return;
    signalsReady = true;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead = pipeEnds[0];
        wakeWrite = pipeEnds[1];
    }
    Install(SIGINT, OnBreak, SA_RESTART);
    Install(SIGHUP, OnHangup, 0);
    for (const int signal : {SIGTERM, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        Install(signal, OnFatal, SA_RESETHAND | SA_NODEFER);
    }
    Install(SIGPIPE, SIG_IGN, 0);  // a closed standard output must not kill us before the restore
    Install(SIGTSTP, OnStop, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
    Install(SIGWINCH, OnResize, SA_RESTART);
}

int ReadTerminalKeys(std::uint8_t* codes, int capacity) {
    TakeOver();
    for (;;) {
        TakePendingEvents();
        while (inputNext < inputEnd) {
            const DecodedKeys keys = FeedByte(decoder, input[inputNext++]);
            if (keys.count > 0) return CopyKeys(keys, codes, capacity);
        }
        // The update may wait while keys are already queued (a held key over a slow link
        // must not pile up lag), but never while we block.
        if (!InputWaiting()) FlushTerminal();

        pollfd waits[2] = {{ttyFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int ready = poll(waits, wakeRead >= 0 ? 2 : 1, SilenceNeeded(decoder));
        if (ready < 0) {
            if (errno == EINTR) continue;
            LoseTerminal();
        }
        // Silence is only what passes with nothing waiting: bytes that queued up while the
        // program was busy may be the rest of a key whose ESC ended the last read.
        if (!(waits[0].revents & POLLIN)) {
            const long now = NowMs();
            const DecodedKeys silent = FeedSilence(decoder, static_cast<int>(now - silenceMark));
            silenceMark = now;
            if (silent.count > 0) return CopyKeys(silent, codes, capacity);
        }
        if (ready == 0) continue;
        if (waits[1].revents & POLLIN) DrainWakePipe();
        if (waits[0].revents & POLLIN) {
            const ssize_t count = read(ttyFd, input.data(), input.size());
            if (count > 0) {
                silenceMark = NowMs();
                inputNext = 0;
                inputEnd = static_cast<std::size_t>(count);
            } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
                LoseTerminal();  // end of input or a read error: nobody is left to press a key
            }
        } else if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            LoseTerminal();
        }
    }
}

void FlushTerminal() {
    if (ttyFd < 0 || lost || released) return;
    std::size_t length = 0;
    if (takeOverOwed) {
        takeOverOwed = false;
        std::copy(TakeOverSequence.begin(), TakeOverSequence.end(), update.data());
        length = TakeOverSequence.size();
    }
    if (scrollbackPushOwed) {
        scrollbackPushOwed = false;
        const int rows = terminalRows > 0 ? terminalRows : ScreenHeight;
        length += PushIntoScrollback(rows, update.data() + length, update.size() - length);
    }
    const PresentCursor cursor = {CursorColumn(), CursorRow(), IsCursorHidden(GetCursorShape())};
    length += RenderChanges(ScreenBuffer, cursor, TakePendingBells(), update.data() + length,
                            update.size() - length);
    if (length > 0) WriteTerminal(update.data(), length);
}

void PrepareErrorLine() {
    if (ttyFd < 0 || lost || released) return;
    FlushTerminal();
    // The line goes where the console cursor stands, as it would on the console.
    const PresentCursor cursor = {CursorColumn(), CursorRow(), false};
    std::size_t length = RenderChanges(ScreenBuffer, cursor, 0, update.data(),
                                       update.size() - RestoreSequence.size());
    // Autowrap back on, so a line that starts late in a row goes on in the next one.
    if (restoreStringOwed) {
        restoreStringOwed = 0;
        std::copy(RestoreSequence.begin(), RestoreSequence.end(), update.data() + length);
        length += RestoreSequence.size();
    }
    if (length > 0) WriteTerminal(update.data(), length);
    tcdrain(ttyFd);
}

void RestoreTerminal() {
    if (ttyFd < 0) return;
    released = true;
    GiveBackModes();
}

}  // namespace platform
