// catmake/watch.h: rebuilding as the author writes. The files a build read are watched where
// they live, through inotify on their folders (an editor that saves by writing a new file and
// renaming it over the old one replaces the file, so the file itself would go unwatched), and
// a change to one of them, once the folder has been quiet a moment, brings the next build.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace catmake {

// What one build read, and where it wrote: the files whose changes bring the next build, and
// the directory whose own files (the catalogue, catmake's temporaries) change with every build
// and are not watched.
struct BuildRead {
    std::vector<std::string> files;
    std::string outputDirectory;
};

// Runs build, then again after every change to a file the last build read, until the process
// is ended (Ctrl-C, a signal). Gives 2, with a message on err, only when the watching itself
// fails (no inotify, no folder to watch).
int WatchAndRebuild(const std::function<BuildRead()>& build, std::ostream& err);

}  // namespace catmake
