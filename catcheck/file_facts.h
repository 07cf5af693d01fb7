// catcheck/file_facts.h: what a file's bytes hold besides the lines the reader gives: how its
// lines end, a 1Ah before its end, a byte order mark, UTF-8 text; and the line number an
// editor shows for each line the reader gives.
// The reader ends a line at CR alone, an editor at LF too, so after an LF without CR the two
// counts part. Findings carry the editor's numbers: that is where the author goes to fix them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catcheck/report.h"

namespace catcheck {

struct FileFacts {
    std::string data;              // the bytes before the first 1Ah: all that the reader ever sees
    std::size_t size = 0;          // the physical size; more than data holds when a 1Ah cut it
    bool hasCr = false;            // some line ends in CR, so the file reads as more than one line
    std::vector<int> bareLfLines;  // editor lines that end in an LF without a CR before it
    std::vector<std::size_t> readerLineStarts;  // where reader line k begins, at [k - 1]
    std::vector<std::size_t> editorLineStarts;  // where editor line k begins, at [k - 1]

    int EditorLineAt(std::size_t offset) const;
    // The editor line on which reader line k begins; past the last line, the line after it.
    int EditorLine(int readerLine) const;
    int ReaderLineCount() const { return static_cast<int>(readerLineStarts.size()); }
};

// A file that is no regular file: a pipe, a device or a socket. catbrowse reads it as it
// comes, and may wait on it for ever; catcheck never reads it.
constexpr int NotRegularFile = -1;

// 0 when name opens as a file, or the system error number (errno) of the failure: ENOENT,
// or ENOTDIR when the directory part is missing too, EISDIR for a directory; or
// NotRegularFile. Opening never waits: a pipe without a writer is opened without blocking.
int OpenFailure(const std::string& name);
// What catbrowse's error stop would give for that failure: 2 for a missing file, and so on.
int StopNumberFor(int systemError);
// "does not exist", "is a directory", ...
std::string FailurePhrase(int systemError);
// What choosing an item that opens such a file does to catbrowse: "ends catbrowse with error
// 2", or for a file that is no regular file, that it may hold catbrowse.
std::string StopPhrase(int systemError);

// Reads the whole file. 0, or the system error number.
int ReadFileFacts(const std::string& name, FileFacts& facts);

enum class FileRole { Catalogue, Topic };
// Reports the line ends, a 1Ah, a byte order mark and UTF-8 text. False when no line of the
// file ends in CR: it reads as one line, and its lines are not worth checking one by one.
bool CheckBytes(const FileFacts& facts, std::string_view file, FileRole role, Report& report);

}  // namespace catcheck
