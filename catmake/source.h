// catmake/source.h: the files a catalogue is made from: the Markdown source and the files it
// includes, read whole (a name ending in ".gz" through zlib), and their lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace catmake {

struct SourceFile {
    std::string path;  // as named: the command line's, or the include's joined to its folder
    std::string text;  // the bytes, a byte order mark at the start taken off
    std::vector<std::size_t>
        lineStarts;  // where line k begins, at [k - 1]; LF, CR LF or CR end one
    // Bytes after the gzip data that gzip reads past with a warning; zeros are not counted.
    std::size_t ignoredBytes = 0;

    // Line k without its line end; empty past the last.
    std::string_view Line(int k) const;
};

// What one run reads in all, the source and every include together, inflated: 64 MiB. A menu
// shows at most 99 items of 520 lines of 70 columns, 3.6 MB, and a catalogue 99 menus of
// them; a catalogue full to every line (340 MB) is no source anyone writes by hand, while the
// parser keeps about 16 bytes for each byte of text, so a run that read all of that would
// need some gigabytes. 64 MiB is 18 full menus of text, Markdown's marks and addresses
// counted, over four times the largest source the corpus bench builds, and about 1 GB at
// the parser's most.
constexpr std::size_t ReadCapacity = std::size_t{64} << 20;

// Reads the named file, at most room bytes of it (after inflating): reading stops in the
// block that passes room, so that no file costs more than that. False with a phrase for the
// failure ("does not exist", "is not valid gzip data", "goes past ...") when it cannot be read.
bool ReadSource(const std::string& path, SourceFile& file, std::string& failure,
                std::size_t room = ReadCapacity);

// Whether the failure is ReadSource's for a file that went past its room.
bool IsPastRoom(std::string_view failure);

// The folder of a path, with its "/" ("docs/" for "docs/a.md", "" for "a.md"), and a path
// relative to it joined to it (an absolute one stands as it is).
std::string FolderOf(const std::string& path);
std::string JoinPath(const std::string& folder, std::string_view path);

// Whether the name ends in one of the endings, ignoring a final ".gz": "a.md.gz" is Markdown.
bool IsMarkdownName(std::string_view name);

}  // namespace catmake
