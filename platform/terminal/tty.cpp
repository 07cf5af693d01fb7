// platform/terminal/tty.cpp: the controlling terminal: its modes (the table below), one
// write() per update, paced so that a slow line is never more than one picture behind
// (pacing.h), and poll() with the key decoder's timeout. The signal handlers are signals.cpp's;
// this file installs them and tells them what the terminal is owed.
//
// No way out waits for the terminal for long: the last update and the restore string get
// EndWriteMs, then the handlers' own restore (signals.h) drops what the terminal did not take.
// The modes are restored whatever the terminal does. Every way out but a hang-up first reads
// the answers the terminal still owes to status requests (pacing.h), within the same second,
// as in the user's modes they would reach the shell as typed text: the normal end and the
// error stop here, a signal that ends or stops the program in its handler, from what this file
// tells signals.cpp before each wait and each return to the program.
//
// The terminal is opened at start-up, and only its input modes change then, so keys typed
// while the first catalogue loads keep their meaning. The rest waits for the take-over at the
// first key read, so an early error stop leaves the screen alone.
#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/key_decode.h"
#include "platform/terminal/pacing.h"
#include "platform/terminal/present.h"
#include "platform/terminal/signals.h"

namespace platform {

namespace {

// How long a way out waits for the terminal to take its last bytes, and for its owed answers.
constexpr int EndWriteMs = 1000;
// How long a way out waits for the answers owed by a terminal that has never answered one:
// most terminals answer within a few ms, and one that does not answer at all must not make
// every end a second long.
constexpr int UnansweredEndWaitMs = 250;

constexpr std::size_t TakeOverRoom = 64;  // TakeOverSequence, with room to spare

// Bells still to ring when keys came faster than updates went out: each key's own, up to
// BellCapacity, as it would have rung in an update of its own. Past this many the rest are
// dropped, as a terminal would only run them together.
constexpr int BellsOwedCapacity = 64 * BellCapacity;

// The terminal's four sets of modes, each made from the user's as found, and when each is in
// force. All but the user's give a read what is there as soon as one byte is (VMIN 1, VTIME
// 0): poll does the waiting.
//   User   as found: before start-up, after every way out, and while the program is stopped
//   Quiet  no echo, no line editing, CR kept as CR, a break that is ignored drops no
//          typed-ahead keys, and the quit and suspend characters off, as only a break ends a
//          load: from start-up to the take-over, and on a resume before it
//   Raw    cfmakeraw: no echo, no line editing, no signals from keys, no CR/NL changes; from
//          the take-over on, and again at every key read
//   Break  Raw, but the interrupt character acts, and drops no queued keys or output; the
//          quit and suspend characters stay off: from the start of a file's open or read to
//          the next key read, so that a load that never ends can be left
enum class Modes : std::size_t { User, Quiet, Raw, Break };

struct ModesChange {
    bool raw;  // cfmakeraw first
    tcflag_t localOff;
    tcflag_t localOn;
    tcflag_t inputOff;
    bool byteReads;      // VMIN 1, VTIME 0
    bool onlyInterrupt;  // VQUIT and VSUSP off
};

constexpr tcflag_t NoEditing = ECHO | ECHONL | ICANON | IEXTEN;  // no echo, no line editing
constexpr tcflag_t CrKept = ICRNL | INLCR | IGNCR;               // CR and LF arrive as sent

// clang-format off
constexpr std::array<ModesChange, 4> ModesTable = {{
    //          raw    local off  local on       input off  VMIN 1  only intr
    /* User */  {false, 0,         0,             0,         false,  false},
    /* Quiet */ {false, NoEditing, NOFLSH,        CrKept,    true,   true},
    /* Raw */   {true,  0,         0,             0,         true,   false},
    /* Break */ {true,  0,         ISIG | NOFLSH, 0,         true,   true},
}};
// clang-format on

termios MakeModes(const ModesChange& change, const termios& user) {
    termios modes = user;
    if (change.raw) cfmakeraw(&modes);
    modes.c_lflag = (modes.c_lflag & ~change.localOff) | change.localOn;
    modes.c_iflag &= ~change.inputOff;
    if (change.byteReads) {
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
    }
    if (change.onlyInterrupt) {
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    }
    return modes;
}

// The terminal, which only the main path touches; the handlers have their own copy of what
// they need (signals.cpp).
struct TerminalState {
    int fd = -1;                     // /dev/tty, once opened
    int flags = 0;                   // its status flags as opened, blocking
    std::array<termios, 4> modes{};  // by Modes, made once the terminal is open
    bool takenOver = false;          // the take-over is done
    void (*endHook)(int) = nullptr;  // tests: called with the exit code instead of the exit
    bool signalsReady = false;       // the handlers are installed
    bool lost = false;               // hung up or failed: nothing more is written to it
    bool released = false;           // handed back for good
    bool answered = false;           // the terminal has answered a status request
    int bellsOwed = 0;               // taken from the console and not yet rung, to
                                     // BellsOwedCapacity
    int cookedInput = 0;             // bytes queued at start-up through the user's cooked modes,
                                     // which turn CR into LF: that many read first take LF as Enter
    int wakeRead = -1;               // the pipe's end the key wait polls
    ConsoleImage* console = nullptr;         // what the terminal shows, once named
    KeyDecoder decoder;                      // the keys of the bytes read so far
    std::array<std::uint8_t, 4096> input{};  // bytes read and not yet decoded
    std::size_t inputNext = 0;
    std::size_t inputEnd = 0;
    long silenceMark = 0;             // when the decoder last heard of time: bytes, or a silence
    bool takeOverOwed = false;        // the take-over sequence goes out with the next update
    bool scrollbackPushOwed = false;  // once, before the first paint: the user's rows pushed
    int rows = 0;                     // as the terminal last reported them; 0 when it did not
    int bytesPerSecond = 0;           // the line's output speed; 0 when unknown
    std::array<char, TakeOverRoom + MaxScrollbackPushBytes + MaxUpdateBytes + StatusRequest.size()>
        update{};
};
TerminalState tty;

const termios& ModesOf(Modes which) { return tty.modes[static_cast<std::size_t>(which)]; }

// Puts the modes of the table's row in force; false when the terminal refused them.
bool EnterModes(Modes which) { return tcsetattr(tty.fd, TCSANOW, &ModesOf(which)) == 0; }

long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

long NowMsSince(long start) { return NowMs() - start; }

// Writes to the terminal for at most ms milliseconds in all, its descriptor non-blocking from
// here on; false when it took not all of it.
bool WriteWithin(const char* bytes, std::size_t length, int ms) {
    const int fd = tty.fd;
    fcntl(fd, F_SETFL, tty.flags | O_NONBLOCK);
    const long start = NowMs();
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        const long left = ms - NowMsSince(start);
        pollfd ready = {fd, POLLOUT, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
    }
    return true;
}

// The bells the console rang since the last key read are one key's: BellCapacity at most,
// as when each key has an update of its own.
void TakeKeyBells() {
    if (tty.console == nullptr) return;
    const int bells = std::min(tty.console->bells, BellCapacity);
    tty.bellsOwed = std::min(tty.bellsOwed + bells, BellsOwedCapacity);
    tty.console->bells = 0;
}

// The next update into the update buffer: the take-over sequence and the scrollback push
// when they are owed, then the cells, with room left for the status request. Gives its length.
std::size_t RenderUpdate() {
    std::size_t length = 0;
    if (tty.console == nullptr) return 0;
    if (tty.takeOverOwed) {
        tty.takeOverOwed = false;
        std::copy(TakeOverSequence.begin(), TakeOverSequence.end(), tty.update.data());
        length = TakeOverSequence.size();
    }
    if (tty.scrollbackPushOwed) {
        tty.scrollbackPushOwed = false;
        const int rows = tty.rows > 0 ? tty.rows : ScreenHeight;
        length += PushIntoScrollback(rows, tty.update.data() + length, tty.update.size() - length);
    }
    const PresentCursor cursor = {tty.console->cursorColumn, tty.console->cursorRow,
                                  tty.console->cursorHidden};
    TakeKeyBells();
    // An update rings BellCapacity at most; the rest of those owed ring with the next ones.
    const int bells = std::min(tty.bellsOwed, BellCapacity);
    length += RenderChanges(tty.console->cells, cursor, bells, tty.update.data() + length,
                            tty.update.size() - length - StatusRequest.size());
    tty.bellsOwed -= bells;
    return length;
}

[[noreturn]] void EndWith(int code) {
    if (tty.endHook != nullptr) tty.endHook(code);
    std::exit(code);
}

[[noreturn]] void LoseTerminal() {
    tty.lost = true;
    EndProgram(255);
}

void WriteTerminal(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(tty.fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) LoseTerminal();
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void ReadSize() {
    winsize size;
    std::memset(&size, 0, sizeof size);
    if (ioctl(tty.fd, TIOCGWINSZ, &size) != 0) size.ws_col = size.ws_row = 0;
    tty.rows = size.ws_col > 0 ? size.ws_row : 0;
    SetTerminalSize(size.ws_col, size.ws_row);
    ForgetTerminal();
}

void EnterRawMode() {
    fcntl(tty.fd, F_SETFL, tty.flags);
    OweUserModes();
    // TCSANOW: keys typed before the program was ready stay in the queue.
    if (!EnterModes(Modes::Raw)) LoseTerminal();
    SetBreakLive(false);
    OweRestoreString();
    tty.takeOverOwed = true;
}

// The terminal, opened for good: no descriptor left is error 4, no terminal at all 152.
// mandatory false: a terminal that is not there is left for the take-over to report.
void OpenTerminal(bool mandatory) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    int systemError = errno;
    termios user{};
    if (fd >= 0 && tcgetattr(fd, &user) != 0) {
        systemError = errno;
        close(fd);
    } else if (fd >= 0) {
        for (std::size_t k = 0; k < ModesTable.size(); ++k) {
            tty.modes[k] = MakeModes(ModesTable[k], user);
        }
        tty.fd = fd;
        tty.flags = fcntl(fd, F_GETFL);
        NameHandedTerminal(tty.fd, tty.flags, ModesOf(Modes::User), ModesOf(Modes::Quiet));
        return;
    }
    if (systemError == EMFILE || systemError == ENFILE) {
        StopWithError(4, {Service::Terminal, systemError});
    }
    if (mandatory) StopWithError(152, {Service::Terminal, systemError});
}

// At start-up: the quiet modes. Typed-ahead bytes that the user's modes took in already are
// counted first.
void QuietTerminal() {
    OpenTerminal(false);
    if (tty.fd < 0) return;
    int queued = 0;
    if (ioctl(tty.fd, FIONREAD, &queued) == 0 && queued > 0) tty.cookedInput = queued;
    OweUserModes();
    EnterModes(Modes::Quiet);
}

// Ten bits a byte: a start bit, eight, a stop bit. 0 for a speed not named here.
int LineBytesPerSecond(speed_t speed) {
    switch (speed) {
        case B1200:
            return 120;
        case B2400:
            return 240;
        case B4800:
            return 480;
        case B9600:
            return 960;
        case B19200:
            return 1920;
        case B38400:
            return 3840;
        case B57600:
            return 5760;
        case B115200:
            return 11520;
        case B230400:
            return 23040;
        default:
            return 0;
    }
}

void TakeOver() {
    if (tty.takenOver) return;
    StartTerminal(*tty.console, true);
    if (tty.fd < 0) OpenTerminal(true);
    tty.takenOver = true;
    NoteTakenOver();
    EnterRawMode();
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    SetTerminalKind(
        ChooseTerminalKind(term != nullptr ? term : "", colorterm != nullptr ? colorterm : ""));
    tty.bytesPerSecond = LineBytesPerSecond(cfgetospeed(&ModesOf(Modes::User)));
    ResetPacing();
    ReadSize();
    tty.scrollbackPushOwed = true;
    tty.silenceMark = NowMs();
}

void TakePendingEvents() {
    const bool resumed = TakeResume();
    if (resumed) {
        EnterRawMode();
        ResetPacing();
        // The stop read the rest of an answer whose start is held here: no Esc key of it.
        if (AnswerBytesHeld(tty.decoder) > 0) tty.decoder = {};
    }
    if (TakeResize() || resumed) ReadSize();
}

bool InputWaiting() {
    pollfd ready = {tty.fd, POLLIN, 0};
    return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

void NoteAnswer() {
    tty.answered = true;
    NoteStatusAnswer(NowMs());
}

// The bytes read and not yet decoded, up to the first key; the terminal's answers among them
// are noted on the way.
DecodedKeys DecodeInput() {
    while (tty.inputNext < tty.inputEnd) {
        std::uint8_t byte = tty.input[tty.inputNext++];
        if (tty.cookedInput > 0) {
            --tty.cookedInput;
            if (byte == '\n') byte = '\r';
        }
        const DecodedKeys keys = FeedByte(tty.decoder, byte);
        if (keys.answers > 0) NoteAnswer();
        if (keys.count > 0) return keys;
    }
    return {};
}

void ReadInput() {
    const ssize_t count = read(tty.fd, tty.input.data(), tty.input.size());
    if (count > 0) {
        const long now = NowMs();
        NoteInputGap(tty.decoder, static_cast<int>(std::min<long>(now - tty.silenceMark, 60'000)));
        tty.silenceMark = now;
        tty.inputNext = 0;
        tty.inputEnd = static_cast<std::size_t>(count);
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        LoseTerminal();  // end of input or a read error: nobody is left to press a key
    }
}

int CopyKeys(const DecodedKeys& keys, std::uint8_t* codes, int capacity) {
    const int count = std::min(keys.count, capacity);
    std::copy_n(keys.bytes.data(), count, codes);
    return count;
}

// Tells the handlers (signals.h) the answers still owed, beyond those among the bytes read and
// not yet decoded, which the program decodes in its time: a handler then reads only what is
// still to come. And tells the decoder how long an owed answer's ESC may wait for its rest.
void PublishOwedAnswers() {
    const long now = NowMs();
    const int awaited = AnswersAwaited(now);
    ExpectAnswer(tty.decoder, AnswerEscapeWaitMs(now));
    KeyDecoder ahead = tty.decoder;
    int read = 0;
    for (std::size_t k = tty.inputNext; k < tty.inputEnd && read < awaited; ++k) {
        read += FeedByte(ahead, tty.input[k]).answers;
    }
    const int owed = std::max(awaited - read, 0);
    NoteAnswersOwed(owed, owed > 0 ? AnswerBytesHeld(ahead) : 0,
                    tty.answered ? EndWriteMs : UnansweredEndWaitMs);
}

void DrainWakePipe() {
    char sink[64];
    while (read(tty.wakeRead, sink, sizeof sink) > 0) {
    }
}

// Until the next key read, a break ends the program with 255, so that a load that never ends
// can be left.
void LetBreakEndLoad() {
    if (IsBreakLive()) return;
    SetBreakLive(true);
    if (tty.takenOver && !tty.lost && !tty.released) EnterModes(Modes::Break);
}

// The bytes the system holds for the terminal; -1 where it does not tell.
int OutputQueued() {
    int queued = 0;
    return ioctl(tty.fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Sends the next update, with the status request when none is owed, unless the terminal has
// not yet taken the last one: then gives how long the key wait may last before the next try;
// 0 when bells are still owed after this one, else -1.
int FlushTerminal() {
    if (!tty.takenOver || tty.lost || tty.released) return -1;
    const long now = NowMs();
    const int queued = OutputQueued();
    if (!UpdateMayGo(queued, now)) return PacingWaitMs(queued, tty.bytesPerSecond, now);
    std::size_t length = RenderUpdate();
    if (length == 0) return -1;
    const bool ask = StatusRequestWanted(now);
    if (ask) {
        std::copy(StatusRequest.begin(), StatusRequest.end(), tty.update.data() + length);
        length += StatusRequest.size();
    }
    WriteTerminal(tty.update.data(), length);
    NoteUpdateSent(length, ask, now);
    return tty.bellsOwed > 0 ? 0 : -1;  // bells still owed go with the next update at once
}

// The shorter of two waits in ms, -1 being none.
int ShorterWait(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

// Hands the terminal back as it was found, each part at most once; safe to call twice, and
// before any take-over.
void RestoreTerminal() {
    if (tty.fd < 0) return;
    BlockSignals();
    tty.released = true;
    // A terminal that already let a write of the end time out gets no second wait.
    if (!tty.lost && IsRestoreStringOwed() &&
        WriteWithin(RestoreSequence.data(), RestoreSequence.size(), EndWriteMs)) {
        NoteRestoreStringSent();
    }
    GiveBackTerminal();
}

// Reads the terminal's answers still owed (AnswersAwaited), for at most ms: the bytes already
// read first, then a byte at a time, so that keys typed after them stay for the shell.
void AwaitOwedAnswers(int ms) {
    if (!tty.answered) ms = std::min(ms, UnansweredEndWaitMs);
    const auto take = [](std::uint8_t byte) {
        const int answers = FeedByte(tty.decoder, byte).answers;
        for (int k = 0; k < answers; ++k) NoteAnswer();
    };
    const auto awaited = [] { return AnswersAwaited(NowMs()) > 0; };
    while (awaited() && tty.inputNext < tty.inputEnd) take(tty.input[tty.inputNext++]);
    const long start = NowMs();
    while (awaited()) {
        const long left = ms - NowMsSince(start);
        pollfd ready = {tty.fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return;
        std::uint8_t byte = 0;
        if (read(tty.fd, &byte, 1) != 1) return;
        take(byte);
    }
}

void FinishTerminal() {
    if (!tty.takenOver || tty.lost || tty.released) return RestoreTerminal();
    BlockSignals();
    const long start = NowMs();
    const std::size_t length = RenderUpdate();
    if (length > 0 && !WriteWithin(tty.update.data(), length, EndWriteMs)) tty.lost = true;
    if (!tty.lost) AwaitOwedAnswers(EndWriteMs - static_cast<int>(NowMsSince(start)));
    RestoreTerminal();
}

// Whether the line can go out in the colours of the cells it covers, as a PC's standard
// output writes only characters into the cells and leaves their colours: standard output is
// the terminal that shows the console, and every cell of the line is on the screen and within
// the terminal's size. Anywhere else the line goes out as its bare bytes, in whatever colours
// the terminal gives it: a file or a pipe gets only the line.
bool LineMayKeepColours(int column, int row, int end) {
    if (!tty.takenOver || tty.lost || tty.released || end < 0) return false;
    if (tcgetsid(STDOUT_FILENO) < 0) return false;  // not the controlling terminal
    winsize size;
    std::memset(&size, 0, sizeof size);
    if (ioctl(tty.fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        size.ws_col = ScreenWidth;  // unknown counts as 80x25, as it does for the updates
        size.ws_row = ScreenHeight;
    }
    const int first = CellIndex(column, row);
    const int lastRow = (end - 1) / ScreenWidth + 1;
    const int lastColumn =
        lastRow > first / ScreenWidth + 1 ? ScreenWidth : (end - 1) % ScreenWidth + 1;
    return lastColumn <= size.ws_col && lastRow <= size.ws_row;
}

// The terminal up to date with the console cursor where the line of text begins. Gives
// whether the line keeps the colours of the cells it covers; then the restore waits for it.
bool PrepareErrorLine(std::string_view text) {
    if (!tty.takenOver || tty.lost || tty.released) return false;
    BlockSignals();
    std::size_t length = RenderUpdate();
    // The line goes where the console cursor stands, as it would on the console.
    const int column = tty.console->cursorColumn;
    const int row = tty.console->cursorRow;
    const PresentCursor cursor = {column, row, false};
    length += RenderChanges(tty.console->cells, cursor, 0, tty.update.data() + length,
                            tty.update.size() - length - RestoreSequence.size());
    ScreenCells withLine = tty.console->cells;
    const bool kept = LineMayKeepColours(column, row, PutLineInCells(withLine, column, row, text));
    // Autowrap back on, so a bare line that starts late in a row goes on in the next one.
    if (!kept && IsRestoreStringOwed()) {
        std::copy(RestoreSequence.begin(), RestoreSequence.end(), tty.update.data() + length);
        length += RestoreSequence.size();
    }
    if (!WriteWithin(tty.update.data(), length, EndWriteMs)) {
        tty.lost = true;
        return false;
    }
    if (!kept) NoteRestoreStringSent();
    return kept;
}

// Writes to standard output until the deadline; false when it took not all of it. Standard
// output is shared with the shell: it stays blocking, and is waited for instead.
bool WriteStandardOutput(const char* bytes, std::size_t left, long start) {
    while (left > 0) {
        pollfd ready = {STDOUT_FILENO, POLLOUT, 0};
        const long wait = EndWriteMs - NowMsSince(start);
        if (wait <= 0 || poll(&ready, 1, static_cast<int>(wait)) <= 0) return false;
        if (ready.revents & (POLLERR | POLLNVAL)) return false;
        const ssize_t written = write(STDOUT_FILENO, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;  // nowhere left to say it; the exit code still tells
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The line, bare, or in the colours of the cells it covers as an update of those cells: then
// the restore, which puts the terminal's own colours back before the CR LF, so that the
// shell's lines below are in them.
void WriteErrorLine(const char* line, int length, bool keepColours) {
    const long start = NowMs();
    const auto textLength = static_cast<std::size_t>(length) - 2;
    if (!keepColours || tty.lost) {
        WriteStandardOutput(line, static_cast<std::size_t>(length), start);
        return;
    }
    ScreenCells withLine = tty.console->cells;
    const int end = PutLineInCells(withLine, tty.console->cursorColumn, tty.console->cursorRow,
                                   {line, textLength});
    // The cursor just after the line's last character, where its CR LF acts.
    const PresentCursor after = {(end - 1) % ScreenWidth + 2, (end - 1) / ScreenWidth + 1, false};
    const std::size_t rendered =
        RenderChanges(withLine, after, 0, tty.update.data(), tty.update.size());
    if (!WriteStandardOutput(tty.update.data(), rendered, start)) return;
    if (IsRestoreStringOwed()) {
        if (!WriteWithin(RestoreSequence.data(), RestoreSequence.size(), EndWriteMs)) {
            tty.lost = true;
            return;
        }
        NoteRestoreStringSent();
    }
    WriteStandardOutput(line + textLength, 2, start);  // its CR LF
}

}  // namespace

void StartTerminal(ConsoleImage& shown, bool quietInput) {
    tty.console = &shown;
    if (tty.signalsReady) return;
    tty.signalsReady = true;
    tty.wakeRead = InstallSignalHandlers();
    if (quietInput) QuietTerminal();
}

void DisableBreak() { TurnBreakKeyOff(); }

void BeginFileOperation() {
    SetFileOperation(true);
    LetBreakEndLoad();
}

void EndFileOperation() { SetFileOperation(false); }

void SetEndHook(void (*hook)(int code)) { tty.endHook = hook; }

int ReadTerminalKeys(ConsoleImage& shown, std::uint8_t* codes, int capacity) {
    tty.console = &shown;
    TakeKeyBells();
    TakeOver();
    if (IsBreakLive()) {
        if (!EnterModes(Modes::Raw)) LoseTerminal();
        SetBreakLive(false);
    }
    for (;;) {
        TakePendingEvents();
        const DecodedKeys keys = DecodeInput();
        if (keys.count > 0) {
            PublishOwedAnswers();
            return CopyKeys(keys, codes, capacity);
        }
        // The update may wait while keys are already queued (a held key over a slow link
        // must not pile up lag), and while the terminal has not taken the last one; then the
        // wait for keys ends in time to try again.
        const int pacingWait = InputWaiting() ? -1 : FlushTerminal();
        PublishOwedAnswers();

        pollfd waits[2] = {{tty.fd, POLLIN, 0}, {tty.wakeRead, POLLIN, 0}};
        const int ready = poll(waits, tty.wakeRead >= 0 ? 2 : 1,
                               ShorterWait(SilenceNeeded(tty.decoder), pacingWait));
        if (ready < 0) {
            if (errno == EINTR) continue;
            LoseTerminal();
        }
        // Silence is only what passes with nothing waiting: bytes that queued up while the
        // program was busy may be the rest of a key whose ESC ended the last read.
        if (!(waits[0].revents & POLLIN)) {
            const long now = NowMs();
            const DecodedKeys silent =
                FeedSilence(tty.decoder, static_cast<int>(now - tty.silenceMark));
            tty.silenceMark = now;
            if (silent.count > 0) {
                PublishOwedAnswers();
                return CopyKeys(silent, codes, capacity);
            }
        }
        if (ready == 0) continue;
        if (waits[1].revents & POLLIN) DrainWakePipe();
        if (waits[0].revents & POLLIN) {
            ReadInput();
        } else if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            LoseTerminal();
        }
    }
}

void EndProgram(int code) {
    FinishTerminal();
    EndWith(code);
}

void StopWithError(int number, ErrorLocation where) {
    char line[40];
    const int length = FormatErrorLine(number, where, line);
    if (tty.endHook == nullptr) BlockSignals();  // the line goes out whole, and the restore with it
    const long start = NowMs();
    const bool keepColours = PrepareErrorLine({line, static_cast<std::size_t>(length) - 2});
    // The owed answers are read before the modes go back, within the normal end's second.
    if (tty.takenOver && !tty.lost && !tty.released) {
        AwaitOwedAnswers(EndWriteMs - static_cast<int>(NowMsSince(start)));
    }
    WriteErrorLine(line, length, keepColours);
    RestoreTerminal();
    EndWith(number);
}

}  // namespace platform
