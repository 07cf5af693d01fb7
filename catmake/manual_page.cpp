// catmake/manual_page.cpp: groff run on a manual page's source. The source goes in on groff's
// standard input and the layout comes back on its output, both through pipes that one poll()
// loop serves, so that neither side waits on the other with a pipe full. groff starts a
// pipeline of its own (preconv, tbl, troff, grotty): it runs in a process group of its own, and
// a bound passed ends that group, which is every process it started and nothing else.
#include "catmake/manual_page.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "authoring/text.h"
#include "catmake/plain_text.h"

namespace catmake {

namespace {

// man's own layout of a page for a terminal, at the viewer's width: the man macros (or mdoc's,
// which -mandoc tells apart), tables through tbl, the source read as UTF-8 (preconv), lines and
// titles 70 columns long, UTF-8 out with no overstrike and no SGR. groff runs in its safer
// mode, so that a page cannot run a command or open a pipe.
constexpr const char* GroffArguments[] = {
    "groff",    "-S",   "-Kutf8", "-t",   "-mandoc", "-Tutf8", "-rLL=70n",
    "-rLT=70n", "-P-c", "-P-b",   "-P-u", "-P-o",    nullptr,
};
constexpr const char* DefaultPath = "/usr/bin:/bin";
constexpr std::size_t KeptMessages = 4096;  // of groff's standard error, for a failure
constexpr std::size_t BlockSize = std::size_t{64} * 1024;

// The name of a manual page's file: NAME.N, N a section's digit and maybe a suffix of letters
// ("1p", "3pm", "3ssl"), and ".gz" or not.
bool IsManualPageName(std::string_view name) {
    name.remove_prefix(std::min(name.size(), name.rfind('/') + 1));
    if (name.ends_with(".gz")) name.remove_suffix(3);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    const std::string_view section = name.substr(dot + 1);
    return std::isdigit(static_cast<unsigned char>(section[0])) != 0 &&
           std::all_of(section.begin() + 1, section.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

// A line that roff reads as a comment, or as a request that does nothing: ".\" text", "'\"",
// "\" text", a lone ".".
bool IsComment(std::string_view line) {
    if (line.starts_with("\\\"") || line.starts_with("\\#")) return true;
    if (!line.starts_with('.') && !line.starts_with('\'')) return false;
    line.remove_prefix(1);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    return line.empty() || line.starts_with("\\\"") || line.starts_with("\\#");
}

// The first lines of the text, blank ones left out, each without its line end.
template <typename Visit>
void VisitLines(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = text.substr(0, end);
        if (line.find_first_not_of(" \t") != std::string_view::npos && !visit(line)) return;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
};

void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

std::string Quoted(const SourceFile& page) { return authoring::QuotedRaw(page.path); }

std::string Duration(int milliseconds) {
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
    return std::to_string(milliseconds) + " ms";
}

// The first line groff said on its standard error, after ": ", or nothing.
std::string FirstMessage(std::string_view messages) {
    messages.remove_prefix(std::min(messages.find_first_not_of("\r\n"), messages.size()));
    messages = messages.substr(0, messages.find_first_of("\r\n"));
    if (messages.empty()) return {};
    return ": " + std::string(messages);
}

// SIGPIPE, held back while groff runs: a write to a groff that has stopped reading fails with
// EPIPE instead of ending catmake. One that such a write raised is taken before the mask goes
// back.
struct HeldPipeSignal {
    sigset_t pipeOnly;
    sigset_t before;
    HeldPipeSignal() {
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeOnly, &before);
    }
    ~HeldPipeSignal() {
        sigset_t pending;
        sigemptyset(&pending);
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1 &&
            sigismember(&before, SIGPIPE) == 0) {
            const timespec now{};
            sigtimedwait(&pipeOnly, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    HeldPipeSignal(const HeldPipeSignal&) = delete;
    HeldPipeSignal& operator=(const HeldPipeSignal&) = delete;
};

// groff started on the pipes, in a process group of its own, with default signal actions and
// none blocked, in an environment of LC_ALL=C and PATH alone: no GROFF_ variable, no locale
// and no MANWIDTH of the author's changes the layout. An error number, or 0.
int StartGroff(const Pipe& in, const Pipe& out, const Pipe& messages, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, messages.write, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes,
        static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    const char* path = std::getenv("PATH");
    std::string pathVariable = "PATH=" + std::string(path != nullptr ? path : DefaultPath);
    std::string localeVariable = "LC_ALL=C";
    char* environment[] = {localeVariable.data(), pathVariable.data(), nullptr};
    const int failure = posix_spawnp(&pid, GroffArguments[0], &actions, &attributes,
                                     const_cast<char* const*>(GroffArguments), environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failure;
}

// What one run of groff came to.
struct GroffRun {
    std::string output;
    std::string messages;  // the first KeptMessages bytes of its standard error
    bool pastRoom = false;
    bool late = false;
    int error = 0;  // of poll, read or write
};

// Feeds text to groff and reads what it gives until it closes its output, a bound passes or a
// call fails.
void Serve(Pipe& in, Pipe& out, Pipe& messages, std::string_view text, const GroffBounds& bounds,
           GroffRun& run) {
    for (const int fd : {in.write, out.read, messages.read})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (text.empty()) Close(in.write);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(bounds.milliseconds);
    std::vector<char> block(BlockSize);
    while (out.read >= 0 || messages.read >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.late = true;
            return;
        }
        pollfd fds[3];
        nfds_t count = 0;
        for (const auto& [fd, events] : {std::pair{in.write, POLLOUT}, std::pair{out.read, POLLIN},
                                         std::pair{messages.read, POLLIN}}) {
            if (fd >= 0) fds[count++] = {fd, static_cast<short>(events), 0};
        }
        const int ready =
            poll(fds, count, static_cast<int>(std::min<long long>(left.count() + 1, 60'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            run.error = errno;
            return;
        }
        for (nfds_t k = 0; k < count; ++k) {
            if (fds[k].revents == 0) continue;
            const int fd = fds[k].fd;
            if (fd == in.write) {
                const ssize_t written = write(fd, text.data(), std::min(text.size(), BlockSize));
                if (written > 0) text.remove_prefix(static_cast<std::size_t>(written));
                // EPIPE: groff read what it wanted; the rest is not its.
                if (text.empty() || (written < 0 && errno != EAGAIN && errno != EINTR))
                    Close(in.write);
                continue;
            }
            const ssize_t got = read(fd, block.data(), block.size());
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (got < 0) {
                run.error = errno;
                return;
            }
            if (got == 0) {
                Close(fd == out.read ? out.read : messages.read);
                continue;
            }
            const std::string_view bytes(block.data(), static_cast<std::size_t>(got));
            if (fd == messages.read) {
                run.messages +=
                    bytes.substr(0, KeptMessages - std::min(KeptMessages, run.messages.size()));
                continue;
            }
            run.output += bytes;
            if (run.output.size() > bounds.room) {
                run.pastRoom = true;
                return;
            }
        }
    }
}

}  // namespace

bool IsManualPage(std::string_view name, std::string_view text) {
    bool manual = false;
    const bool named = IsManualPageName(name);
    VisitLines(text, [&](std::string_view line) {
        if (named) {  // a request or a comment first, as roff's text begins
            manual = line.starts_with('.') || line.starts_with('\'') || line.starts_with("\\\"");
            return false;
        }
        if (IsComment(line)) return true;
        manual = line.starts_with(".TH") && (line.size() == 3 || line[3] == ' ' || line[3] == '\t');
        return false;
    });
    return manual;
}

GroffOutcome LayOutManualPage(const SourceFile& page, const GroffBounds& bounds, std::string& shown,
                              std::string& failure) {
    const HeldPipeSignal held;
    Pipe in, out, messages;
    for (Pipe* pipe : {&in, &out, &messages}) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            failure = "catmake cannot start groff for the manual page " + Quoted(page) + ": " +
                      std::strerror(errno);
            for (Pipe* open : {&in, &out, &messages}) {
                Close(open->read);
                Close(open->write);
            }
            return GroffOutcome::Failed;
        }
        *pipe = {fds[0], fds[1]};
    }
    pid_t pid = 0;
    const int startFailure = StartGroff(in, out, messages, pid);
    Close(in.read);
    Close(out.write);
    Close(messages.write);
    GroffRun run;
    if (startFailure == 0) Serve(in, out, messages, page.text, bounds, run);
    Close(in.write);
    Close(out.read);
    Close(messages.read);
    if (startFailure != 0) {
        failure = startFailure == ENOENT ? "catmake needs groff to lay out the manual page " +
                                               Quoted(page) + ": install groff-base"
                                         : "catmake cannot start groff for the manual page " +
                                               Quoted(page) + ": " + std::strerror(startFailure);
        return GroffOutcome::Failed;
    }
    const bool stopped = run.late || run.pastRoom || run.error != 0;
    if (stopped) kill(-pid, SIGKILL);  // the group groff leads: it and its pipeline
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string name = "the manual page " + Quoted(page);
    if (run.late) {
        failure = "groff took more than " + Duration(bounds.milliseconds) + " to lay out " + name +
                  ": stopped";
        return GroffOutcome::Failed;
    }
    if (run.pastRoom) {
        failure = "groff's layout of " + name + " goes past what is left of the " +
                  std::to_string(ReadCapacity >> 20) +
                  " MiB that catmake reads in one run: stopped";
        return GroffOutcome::PastRoom;
    }
    if (run.error != 0) {
        failure = "catmake lost groff's layout of " + name + ": " + std::strerror(run.error);
        return GroffOutcome::Failed;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string how = WIFEXITED(status)
                                    ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status));
        failure = "groff failed to lay out " + name + " (" + how + ")" + FirstMessage(run.messages);
        return GroffOutcome::Failed;
    }
    shown = DropAttributes(run.output);
    if (shown.find_first_not_of(" \r\n\f") == std::string::npos) {
        failure = "groff gave no text for " + name + FirstMessage(run.messages);
        return GroffOutcome::Failed;
    }
    return GroffOutcome::Laid;
}

}  // namespace catmake
