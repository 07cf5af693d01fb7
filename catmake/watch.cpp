// catmake/watch.cpp: inotify on the folders of the files a build read.
#include "catmake/watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <set>

#include "authoring/text.h"
#include "catmake/output.h"
#include "catmake/source.h"

namespace catmake {

namespace {

// Saves come as a burst of events (a temporary written, renamed, its attributes set): the
// next build waits until the folders have been quiet this long.
constexpr int QuietMs = 150;
constexpr std::uint32_t Changes =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB;

std::string FolderPath(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder.empty() ? "./" : folder;
}

std::string BaseName(const std::string& path) { return path.substr(FolderOf(path).size()); }

// A file of catmake's own in the directory it writes: every build changes those.
bool IsOwnFile(const std::string& name) {
    if (name == "katalog.txt" || name.starts_with(".catmake-")) return true;
    return name.ends_with(".txt") && IsGeneratedName(name.substr(0, name.size() - 4));
}

class Watcher {
public:
    explicit Watcher(int fd) : fd_(fd) {}
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    ~Watcher() { close(fd_); }

    // Watches the folders of read's files for changes to those files, and nothing else. A
    // folder stays watched from one build to the next, so that a change made while a build
    // ran is still waiting here when it ends, and brings the next one.
    bool Watch(const BuildRead& read, std::ostream& err) {
        names_.clear();
        output_ = FolderPath(read.outputDirectory + "/x");
        for (const std::string& file : read.files) {
            const std::string folder = FolderPath(file);
            const int descriptor = inotify_add_watch(fd_, folder.c_str(), Changes);
            if (descriptor < 0) {
                err << "catmake: cannot watch " << authoring::Printable(folder) << ": "
                    << std::strerror(errno) << '\n';
                return false;
            }
            folders_[descriptor] = folder;
            names_.insert(folder + BaseName(file));
        }
        return true;
    }

    // Waits for a change to a watched file, then for the folders to be quiet.
    bool WaitForChange() {
        bool changed = false;
        for (;;) {
            pollfd ready = {fd_, POLLIN, 0};
            const int polled = poll(&ready, 1, changed ? QuietMs : -1);
            if (polled < 0 && errno == EINTR) continue;
            if (polled < 0) return false;
            if (polled == 0) return true;  // quiet since the change
            if (!Read(changed)) return false;
        }
    }

private:
    bool Read(bool& changed) {
        alignas(inotify_event) std::array<char, std::size_t{16} * 1024> buffer;
        const ssize_t length = read(fd_, buffer.data(), buffer.size());
        if (length < 0) return errno == EINTR || errno == EAGAIN;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto folder = folders_.find(event->wd);
            if (folder == folders_.end() || event->len == 0) continue;
            const std::string name = event->name;
            if (folder->second == output_ && IsOwnFile(name)) continue;
            if (names_.count(folder->second + name) > 0) changed = true;
        }
        return true;
    }

    int fd_;
    std::map<int, std::string> folders_;  // by watch descriptor
    std::set<std::string> names_;         // the files watched, folder and name
    std::string output_;                  // the folder the builds write, with its "/"
};

}  // namespace

int WatchAndRebuild(const std::function<BuildRead()>& build, std::ostream& err) {
    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0) {
        err << "catmake: cannot watch the files: " << std::strerror(errno) << '\n';
        return 2;
    }
    Watcher watcher(fd);
    for (;;) {
        const BuildRead read = build();
        err.flush();
        if (!watcher.Watch(read, err) || !watcher.WaitForChange()) return 2;
    }
}

}  // namespace catmake
